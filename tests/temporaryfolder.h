// A folder of its own under the system's temporary folder, for tests that write
// files, FIFOs or folders; removed with what it holds when it ends.
#ifndef TESTS_TEMPORARYFOLDER_H_
#define TESTS_TEMPORARYFOLDER_H_

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "kelv-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = name + "/";
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  // The folder's path, ending in '/'.
  const std::string& Path() const { return path_; }
  // The path of name in the folder.
  std::string operator/(const std::string& name) const { return path_ + name; }

  // Writes text to name in the folder, making the folders on the way; its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = path_ + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Makes a FIFO called name in the folder; its path.
  std::string Fifo(const std::string& name) const {
    const std::string path = path_ + name;
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("no FIFO " + path);
    return path;
  }

 private:
  std::string path_;
};

}  // namespace testsupport

#endif  // TESTS_TEMPORARYFOLDER_H_
