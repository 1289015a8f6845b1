#pragma once
// What the Windows benchmarks share: the clock, folders made and removed, the median of the rounds.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/StringUtils.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

inline void MakeFolders(const std::string& path)
{
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryW(Base::StringToWString(path.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(Base::StringToWString(path).c_str(), nullptr);
}

inline void RemoveTree(const std::string& folder)
{
    SHFILEOPSTRUCTW op = {};
    std::wstring from = Base::StringToWString(folder);
    from.push_back(L'\0');
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NO_UI;
    SHFileOperationW(&op);
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench
