// kelcheck: an example host. It mounts a database with the stand-in data model and
// validates it before, during and after the mount, writing the report to standard
// output.
//
//   kelcheck [--schema XSD] [--project-schema XSD] [--migration] [--dump] [--progress] PROJECT
//   kelcheck --help
//
// Exit status: 0 when every run and the mount passed; 1 when one failed, or when the
// report could not be written; 2 for a usage error or a schema that cannot be used.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "datamodel/standin/mount.h"
#include "kelvalidation.h"
#include "progressbar.h"

namespace {

using namespace kel4;

const char kUsage[] =
    "usage: kelcheck [--schema XSD] [--project-schema XSD] [--migration] [--dump] [--progress] "
    "PROJECT\n";

const char kHelp[] =
    "\n"
    "Mounts the database of the project file PROJECT with the stand-in data model and\n"
    "validates it before, during and after the mount; the report goes to standard output.\n"
    "\n"
    "  --schema XSD          validate the data files against the schema XSD (without it,\n"
    "                        their XML syntax only)\n"
    "  --project-schema XSD  validate the project file against the schema XSD (without it,\n"
    "                        its XML syntax only)\n"
    "  --migration           mount with migration: objects that do not use their type's\n"
    "                        latest version are brought to it\n"
    "  --dump                dump every object in the post-mount run\n"
    "  --progress            show a progress bar on the bottom row of the terminal while\n"
    "                        each run goes; nothing when standard error is not a terminal\n"
    "  --help                show this help\n"
    "\n"
    "Exit status: 0 when every run and the mount passed; 1 when a check or the mount\n"
    "failed, or the report could not be written; 2 for a usage error or a schema that\n"
    "cannot be used.\n";

struct Options {
  std::string project;
  std::string schema;
  std::string projectSchema;
  bool migration = false;
  bool dump = false;
  bool progress = false;
  bool help = false;
};

// The options, as getopt_long takes them; each val is above every character's code.
enum OptionId {
  kSchemaOption = 256,
  kProjectSchemaOption,
  kMigrationOption,
  kDumpOption,
  kProgressOption,
  kHelpOption
};
const option kOptions[] = {
    {"schema", required_argument, nullptr, kSchemaOption},
    {"project-schema", required_argument, nullptr, kProjectSchemaOption},
    {"migration", no_argument, nullptr, kMigrationOption},
    {"dump", no_argument, nullptr, kDumpOption},
    {"progress", no_argument, nullptr, kProgressOption},
    {"help", no_argument, nullptr, kHelpOption},
    {nullptr, 0, nullptr, 0},
};

// "--" and the name of the option whose val is id.
std::string Named(int id) {
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    if (o->val == id) return std::string("--") + o->name;
  }
  return "--?";
}

// Why getopt_long refused the long option arg ("--name" or "--name=value"), which it
// does not name: more than one option's name starts as it does, or none does.
std::string Refused(const std::string& arg) {
  const std::string name = arg.substr(2, arg.find('=') - 2);
  int matches = 0;
  for (const option* o = kOptions; o->name != nullptr; ++o) {
    if (std::string(o->name).rfind(name, 0) == 0) ++matches;
  }
  return (matches > 1 ? "ambiguous option " : "unknown option ") + arg;
}

// Reads the arguments into options; what is wrong with them, "" when nothing is. They
// are read as GNU tools read theirs (getopt_long): "--schema XSD" or "--schema=XSD", a
// name cut to a prefix that no other option's name has, options and operands in any
// order (unless POSIXLY_CORRECT is set), and "--" ending the options. A value is never
// empty, and one that starts with "--" is taken for an option given in its place (as
// "--schema --dump" is), so the value is missing. An empty argument names no PROJECT,
// and "-", which GNU tools read as standard input, cannot be one.
std::string Parse(int argc, char** argv, Options* options) {
  opterr = 0;  // kelcheck tells what is wrong itself, in one line
  for (int id; (id = getopt_long(argc, argv, ":", kOptions, nullptr)) != -1;) {
    switch (id) {
      case kSchemaOption:
      case kProjectSchemaOption:
        if (*optarg == '\0' || std::strncmp(optarg, "--", 2) == 0) {
          return Named(id) + " needs a value";
        }
        (id == kSchemaOption ? options->schema : options->projectSchema) = optarg;
        break;
      case kMigrationOption:
        options->migration = true;
        break;
      case kDumpOption:
        options->dump = true;
        break;
      case kProgressOption:
        options->progress = true;
        break;
      case kHelpOption:
        options->help = true;
        return "";
      case ':':
        return Named(optopt) + " needs a value";
      default:
        // A long option given a value it does not take, a short option (there are
        // none), or a long one that getopt_long did not name; it has passed that one.
        if (optopt >= kSchemaOption) return Named(optopt) + " takes no value";
        if (optopt != 0) return std::string("unknown option -") + static_cast<char>(optopt);
        return Refused(argv[optind - 1]);
    }
  }
  for (int i = optind; i < argc; ++i) {
    if (*argv[i] == '\0') return "empty argument";
    if (!options->project.empty()) return std::string("unexpected argument ") + argv[i];
    if (std::strcmp(argv[i], "-") == 0) {
      return "PROJECT cannot be standard input (-): a project names its data files relative "
             "to its own folder";
    }
    options->project = argv[i];
  }
  return options->project.empty() ? "no PROJECT given" : "";
}

// Why the schema at path cannot be used, "" when it can. The checks load it again for
// every file they validate, so it must be a regular file that opens for reading, and
// it must load: one that does not (an xs:include or xs:import that is missing, a file
// that is no schema) would fail every file, each after the XML library's retried
// opens. It is opened without waiting, so that a FIFO with no writer does not hold
// kelcheck up, and without making a terminal kelcheck's controlling terminal.
std::string WhyUnusable(const XMLPlatformGuard& guard, const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file == -1) return std::strerror(errno);
  struct stat status;
  const bool regular = fstat(file, &status) == 0 && S_ISREG(status.st_mode);
  close(file);
  if (!regular) return "not a regular file";
  if (!guard.Initialized()) return "the XML library could not be initialised";
  std::string problem;
  if (LoadXMLSchema(guard, path.c_str(), &problem)) return "";
  return problem.empty() ? "cannot be loaded" : problem;
}

// Whether each schema given can be used; the first that cannot is told on standard
// error, with its path and why, in one line that shows them as the report shows
// outside text.
bool SchemasUsable(const Options& options) {
  if (options.schema.empty() && options.projectSchema.empty()) return true;
  const XMLPlatformGuard guard;
  const std::pair<const char*, const std::string*> schemas[] = {
      {"schema", &options.schema}, {"project schema", &options.projectSchema}};
  for (const auto& [name, path] : schemas) {
    std::string why;
    try {
      why = path->empty() ? "" : WhyUnusable(guard, *path);
    } catch (const std::exception& e) {
      why = e.what();
    } catch (...) {
      why = "cannot be loaded";
    }
    if (!why.empty()) {
      // LoadXMLSchema shows the problem's file and message so already.
      std::fprintf(stderr, "kelcheck: %s %s: %s\n", name, ShownInReport(*path).c_str(),
                   why.c_str());
      return false;
    }
  }
  return true;
}

// Watches standard output, which takes the report. The log writes each message with
// fwrite and fflush, so a write that failed leaves the stream's error flag set; the
// reason is taken right after that message, while errno still holds it.
class ReportOutput final : public Log::LogProc {
 public:
  ReportOutput() {
    // With standard output closed there is no report to make, and a file opened later
    // would take the descriptor's number.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1) error_ = errno;
    Log::Singleton::Instance().AddLogProc(this);
  }
  ~ReportOutput() { Log::Singleton::Instance().RemoveLogProc(this); }

  // Why what was given to standard output so far could not all be written; 0 when it was.
  int Error() {
    if (error_ == 0 && std::fflush(stdout) != 0) error_ = errno;
    if (error_ == 0 && std::ferror(stdout)) error_ = EIO;
    return error_;
  }

  int GetMask() override { return -1; }
  const char* GetName() override { return "kelcheck report output"; }
  bool OnMessage(const char*, std::size_t, const Log::MsgType&) override { return Written(); }
  bool OnFormattedMessage(const Log::MsgType&, const char*, va_list) override { return Written(); }

 private:
  bool Written() {
    if (error_ == 0 && std::ferror(stdout)) error_ = errno != 0 ? errno : EIO;
    return true;
  }

  int error_ = 0;
};

int Run(const Options& options) {
  CValidationManager manager;
  const char* const projectSchema = options.projectSchema.c_str();
  manager.AddPreMountValidation(new CChkProject(&manager, options.project.c_str(), projectSchema));

  manager.AddPostMountValidation(new CChkKELFiles(&manager, options.schema.c_str()));
  manager.AddPostMountValidation(new CChkTypeLoad(&manager));
  manager.AddPostMountValidation(new CChkValueLoad(&manager));
  manager.AddPostMountValidation(new CChkMetaDataLoad(&manager));
  manager.AddPostMountValidation(new CChkValueType(&manager));
  manager.AddPostMountValidation(new CChkMetaDataOwner(&manager));
  manager.AddPostMountValidation(new CChkMigration(&manager));
  manager.AddPostMountValidation(new CChkStats(&manager));
  if (options.dump) manager.AddPostMountValidation(new CChkDumpAll(&manager));

  manager.AddUnMountValidation(new CChkUnloadAll(&manager));
  manager.AddUnMountValidation(new CChkKELTermination(&manager));

  std::unique_ptr<ProgressBar> bar;
  if (options.progress) {
    bar = std::make_unique<ProgressBar>(manager);
    manager.EnableProgressReporting(CValidationManager::ValidationStage(
        CValidationManager::PreMount | CValidationManager::PostMount |
        CValidationManager::UnMount));
  }

  manager.NotifyBeginMount();
  manager.ValidatePreMount();
  const standin::MountResult mount = standin::Mount(options.project, options.migration);
  for (const std::string& problem : mount.problems) {
    Log::Singleton::Instance() << Log::Error << "Mount: " << problem << "\n";
  }
  if (mount.instance) manager.ValidatePostMount(mount.instance);
  manager.NotifyEndMount(mount.mounted);
  if (mount.instance) manager.ValidateUnMount(mount.instance);
  return manager.Failed() ? 1 : 0;
}

int RunAndCatch(const Options& options) {
  try {
    return Run(options);
  } catch (const ExBase& e) {
    std::fprintf(stderr, "kelcheck: %s\n", e.ToString().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelcheck: %s\n", e.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::string wrong = Parse(argc, argv, &options);
  if (!wrong.empty()) {
    std::fprintf(stderr, "kelcheck: %s\n%s", wrong.c_str(), kUsage);
    return 2;
  }
  if (!options.help && !SchemasUsable(options)) return 2;

  ReportOutput output;
  int status = 0;
  if (options.help) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
  } else if (output.Error() == 0) {
    status = RunAndCatch(options);
  }
  if (const int error = output.Error()) {
    std::fprintf(stderr, "kelcheck: cannot write the report: %s\n", std::strerror(error));
    return 1;
  }
  return status;
}
