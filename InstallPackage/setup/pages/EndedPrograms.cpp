// Which of the desktop programs a page ended are started again when the run ends without its work.
#include "EndedPrograms.h"

#include <algorithm>

namespace Pages {

namespace {

// A path as Windows compares it: without regard to (ASCII) case, '/' and '\' alike. The paths come from
// the processes' images, in one spelling each; two processes of one program give the same path.
std::string Comparable(std::string path)
{
    for (char& c : path)
        c = c == '/' ? '\\' : (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    return path;
}

} // namespace

std::vector<std::string> ProgramsToStartAgain(const std::vector<std::string>& ended,
                                              const std::function<bool(const std::string&)>& present,
                                              const std::function<bool(const std::string&)>& running,
                                              const std::function<bool(const std::string&)>& onlyAdministratorsChange)
{
    std::vector<std::string> seen;
    std::vector<std::string> start;
    for (const std::string& program : ended) {
        if (program.empty())
            continue;
        const std::string comparable = Comparable(program);
        if (std::find(seen.begin(), seen.end(), comparable) != seen.end())
            continue;
        seen.push_back(comparable);
        if (present(program) && !running(program) && onlyAdministratorsChange(program))
            start.push_back(program);
    }
    return start;
}

} // namespace Pages
