// kelcheck: an example host. It mounts a database with the stand-in data model and
// validates it before, during and after the mount, writing the report to standard
// output.
//
//   kelcheck [--schema XSD] [--project-schema XSD] [--migration] [--dump] [--progress] PROJECT
//
// Exit status: 0 when every run and the mount passed, 1 when one failed, 2 for a
// usage error.
#include <cstdio>
#include <cstring>
#include <string>

#include "datamodel/standin/mount.h"
#include "kelvalidation.h"

namespace {

using namespace kel4;

const char kUsage[] =
    "usage: kelcheck [--schema XSD] [--project-schema XSD] [--migration] [--dump] [--progress] "
    "PROJECT\n";

struct Options {
  std::string project;
  std::string schema;
  std::string projectSchema;
  bool migration = false;
  bool dump = false;
  bool progress = false;
};

bool Parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--schema" || arg == "--project-schema") && i + 1 < argc) {
      (arg == "--schema" ? options->schema : options->projectSchema) = argv[++i];
    } else if (arg == "--migration") {
      options->migration = true;
    } else if (arg == "--dump") {
      options->dump = true;
    } else if (arg == "--progress") {
      options->progress = true;
    } else if (!arg.empty() && arg[0] != '-' && options->project.empty()) {
      options->project = arg;
    } else {
      return false;
    }
  }
  return !options->project.empty();
}

// A progress bar on standard error, one line per run.
class ProgressBar {
 public:
  explicit ProgressBar(CValidationManager& manager) {
    manager.OnStart().Add(MakeCallback(&ProgressBar::Start, this));
    manager.OnProgress().Add(MakeCallback(&ProgressBar::Progress, this));
    manager.OnEnd().Add(MakeCallback(&ProgressBar::End, this));
  }

  void Start(int total) {
    total_ = total;
    Draw(0);
  }
  void Progress(int done) { Draw(done); }
  void End() { std::fputc('\n', stderr); }

 private:
  void Draw(int done) {
    constexpr int kWidth = 40;
    const int percent = total_ <= 0 ? 100 : (done >= total_ ? 100 : 100 * done / total_);
    const int filled = kWidth * percent / 100;
    std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, "########################################",
                 kWidth - filled, "", percent);
    std::fflush(stderr);
  }

  int total_ = 0;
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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, &options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    return Run(options);
  } catch (const ExBase& e) {
    std::fprintf(stderr, "kelcheck: %s\n", e.ToString().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelcheck: %s\n", e.what());
  }
  return 1;
}
