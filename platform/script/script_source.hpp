#pragma once

#include <iosfwd>
#include <sstream>
#include <string>

namespace script {

// The longest script file a run reads (a four-hour soak's is about 1.5 MB).
inline constexpr std::size_t kMaxScriptFileBytes = 64 << 20;

// The script a run was started with: a file, read whole when the run starts (only a regular file
// of at most kMaxScriptFileBytes: a folder or a device is refused), or "-" for standard input,
// read line by line as the run goes. Throws app::LaunchError naming the file and what is wrong.
class ScriptSource {
  public:
    explicit ScriptSource(const std::string& name);
    ScriptSource(const ScriptSource&) = delete;
    ScriptSource& operator=(const ScriptSource&) = delete;

    std::istream& stream();

  private:
    bool standardInput_;
    std::istringstream file_;
};

}  // namespace script
