// Matching a process's image against what a step ends (ProcessImages.h).
#include "ProcessImages.h"

#include <cwctype>

#include "base/StringUtils.h"

namespace SetUp {

namespace {
wchar_t FoldCase(wchar_t c)
{
    // ASCII is folded by hand, so the result for these letters does not hang on the C locale; only
    // characters from 0x80 on go through towupper, which does.
    if (c >= L'a' && c <= L'z')
        return static_cast<wchar_t>(c - L'a' + L'A');
    if (c < 0x80)
        return c;
    return static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
}

std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

// The steps' paths are in the ANSI code page on Windows; elsewhere (the native tests) they are ASCII.
std::wstring Wide(const std::string& text)
{
#ifdef _WIN32
    return Base::StringToWString(text);
#else
    return std::wstring(text.begin(), text.end());
#endif
}
} // namespace

std::wstring ComparablePath(const std::wstring& path)
{
    // For example, "//?/c:/P/Brand/" loses its first four characters and its closing separator and
    // becomes "C:\P\BRAND".
    std::wstring text = path;
    if (text.compare(0, 4, L"\\\\?\\") == 0 || text.compare(0, 4, L"//?/") == 0)
        text.erase(0, 4);
    for (wchar_t& c : text)
        c = c == L'/' ? L'\\' : FoldCase(c);
    // "C:\" keeps its separator: without it the drive's current folder would be meant.
    while (text.size() > 1 && text.back() == L'\\' && !(text.size() == 3 && text[1] == L':'))
        text.pop_back();
    return text;
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    const std::wstring left = ComparablePath(a);
    // Two empty paths do not count as the same, so an unknown image matches nothing.
    return !left.empty() && left == ComparablePath(b);
}

bool PathInFolder(const std::wstring& path, const std::wstring& folder)
{
    std::wstring inside = ComparablePath(folder);
    if (inside.empty())
        return false;
    // The closing separator makes the match end at a folder boundary; a drive root such as "C:\"
    // has it already.
    if (inside.back() != L'\\')
        inside.push_back(L'\\');
    const std::wstring candidate = ComparablePath(path);
    // Strictly longer, so the folder itself is not inside.
    return candidate.size() > inside.size() && candidate.compare(0, inside.size(), inside) == 0;
}

ProcessImage ProcessImage::File(const std::string& path)
{
    ProcessImage image;
    image.file = path;
    return image;
}

ProcessImage ProcessImage::NamedIn(const std::string& exeName, const std::string& folder)
{
    ProcessImage image;
    image.exeName = exeName;
    image.folder = folder;
    return image;
}

std::string ProcessImage::Describe() const
{
    if (!file.empty())
        return Quote(file);
    return Quote(exeName) + " below " + Quote(folder);
}

std::string ProcessImage::ExeName() const
{
    if (file.empty())
        return exeName;
    const std::string::size_type slash = file.find_last_of("\\/");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

bool ProcessImage::Selects(const std::wstring& imagePath) const
{
    // A file, when given, decides alone; the name and the folder are then not looked at.
    if (!file.empty())
        return SamePath(imagePath, Wide(file));
    if (exeName.empty() || folder.empty() || !PathInFolder(imagePath, Wide(folder)))
        return false;
    const std::wstring image = ComparablePath(imagePath);
    const std::wstring name = ComparablePath(Wide(exeName));
    // The image must end in the name with a separator before it: "C:\R\MYSYS.EXE" ends in
    // "SYS.EXE", but the character before that is 'Y', so it is refused.
    return image.size() > name.size() && image.compare(image.size() - name.size(), name.size(), name) == 0 &&
           image[image.size() - name.size() - 1] == L'\\';
}

} // namespace SetUp
