// The rights of the public folders an elevated run reads back, in descriptor text (FolderRights.h).
#include "FolderRights.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace Base {

namespace {

// The accounts that administer the computer in any case: SYSTEM, Administrators and the system's
// installer account, by alias and by number.
const char* const kAdministrators[] = {
    "SY", "S-1-5-18", "BA", "S-1-5-32-544", "S-1-5-80-956008885-3425938851-2127212891-2106010106-464264264",
};

// Every right that changes the object or what is made below it: write or add a file, append or add a
// folder, write extended attributes, delete a child, write attributes, delete, change the rights, take
// the ownership, the audit list, and the generic and "as much as allowed" rights that include them.
constexpr uint32_t kChangingRights = 0x2 | 0x4 | 0x10 | 0x40 | 0x100 | 0x10000 | 0x40000 | 0x80000 | 0x1000000 |
                                     0x2000000 | 0x10000000 | 0x40000000;

struct RightName {
    const char* name;
    uint32_t mask;
};
const RightName kRightNames[] = {
    {"GA", 0x10000000}, {"GR", 0x80000000}, {"GW", 0x40000000}, {"GX", 0x20000000}, {"RC", 0x20000},
    {"SD", 0x10000},    {"WD", 0x40000},    {"WO", 0x80000},    {"RP", 0x10},       {"WP", 0x20},
    {"CC", 0x1},        {"DC", 0x2},        {"LC", 0x4},        {"SW", 0x8},        {"LO", 0x80},
    {"DT", 0x40},       {"CR", 0x100},      {"FA", 0x1f01ff},   {"FR", 0x120089},   {"FW", 0x120116},
    {"FX", 0x1200a0},   {"KA", 0xf003f},    {"KR", 0x20019},    {"KW", 0x20006},    {"KX", 0x20019},
};

bool ParseRights(const std::string& text, uint32_t& mask)
{
    mask = 0;
    if (text.empty())
        return false;
    if (text.size() > 2 && text[0] == '0' && text[1] == 'X') {
        const std::string digits = text.substr(2);
        if (digits.size() > 8 || !std::all_of(digits.begin(), digits.end(),
                                               [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            return false;
        mask = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
        return true;
    }
    if (std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        if (text.size() > 10)
            return false;
        const unsigned long long value = std::stoull(text);
        if (value > 0xffffffffULL)
            return false;
        mask = static_cast<uint32_t>(value);
        return true;
    }
    if (text.size() % 2 != 0)
        return false;
    for (size_t at = 0; at < text.size(); at += 2) {
        const std::string pair = text.substr(at, 2);
        const auto known = std::find_if(std::begin(kRightNames), std::end(kRightNames),
                                        [&pair](const RightName& right) { return pair == right.name; });
        if (known == std::end(kRightNames))
            return false;
        mask |= known->mask;
    }
    return true;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// The descriptor's sections by their letter (O, G, D, S): a section begins at "<letter>:" outside an
// entry's parentheses.
struct Sections {
    std::string owner;
    std::string dacl;
    bool hasDacl = false;
};

bool SplitSections(const std::string& sddl, Sections& sections)
{
    char current = 0;
    int depth = 0;
    std::string* into = nullptr;
    std::string ignored;
    for (size_t i = 0; i < sddl.size(); ++i) {
        const char c = sddl[i];
        if (depth == 0 && i + 1 < sddl.size() && sddl[i + 1] == ':' && std::string("OGDS").find(c) != std::string::npos) {
            current = c;
            into = c == 'O' ? &sections.owner : c == 'D' ? &sections.dacl : &ignored;
            if (c == 'D')
                sections.hasDacl = true;
            ++i;
            continue;
        }
        if (!current)
            return false;
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (depth < 0 || depth > 2)
            return false;
        into->push_back(c);
    }
    return depth == 0;
}

} // namespace

std::string AdminOnlyFolderSddl()
{
    // 0x1200a9: read and execute (list, read data and attributes, traverse, read the rights, synchronise).
    return "O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
}

bool OnlyAdministratorsWrite(const std::string& sddl, const std::vector<std::string>& trustedAccounts, std::string* why)
{
    auto refuse = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    std::string text = sddl;
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> trusted(std::begin(kAdministrators), std::end(kAdministrators));
    for (std::string account : trustedAccounts) {
        for (char& c : account)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!account.empty())
            trusted.push_back(account);
    }
    auto isTrusted = [&trusted](const std::string& account) {
        return std::find(trusted.begin(), trusted.end(), account) != trusted.end();
    };

    Sections sections;
    if (!SplitSections(text, sections))
        return refuse("the descriptor cannot be read");
    if (!isTrusted(sections.owner))
        return refuse("owned by " + (sections.owner.empty() ? std::string("nobody known") : sections.owner));
    // The owner's rights entry speaks for the owner, who is trusted by now.
    trusted.push_back("OW");
    trusted.push_back("S-1-3-4");
    if (!sections.hasDacl)
        return refuse("no access list: everyone may do everything");

    // Flags (P, AI, AR, NO_ACCESS_CONTROL) up to the first entry.
    const size_t first = sections.dacl.find('(');
    const std::string flags = sections.dacl.substr(0, first);
    if (flags.find("NO_ACCESS_CONTROL") != std::string::npos)
        return refuse("no access list: everyone may do everything");
    size_t at = first;
    while (at != std::string::npos && at < sections.dacl.size()) {
        if (sections.dacl[at] != '(')
            return refuse("the access list cannot be read");
        // The entry's own parentheses hold at most one nested pair (a condition).
        size_t end = at + 1;
        int depth = 1;
        for (; end < sections.dacl.size() && depth > 0; ++end)
            depth += sections.dacl[end] == '(' ? 1 : sections.dacl[end] == ')' ? -1 : 0;
        if (depth != 0)
            return refuse("the access list cannot be read");
        const std::vector<std::string> fields = Split(sections.dacl.substr(at + 1, end - at - 2), ';');
        at = end;
        if (fields.size() < 6)
            return refuse("an entry of the access list cannot be read");
        const std::string& type = fields[0];
        // A denying entry only takes rights away.
        if (type == "D" || type == "OD" || type == "XD")
            continue;
        uint32_t mask = 0;
        if (!ParseRights(fields[2], mask))
            return refuse("rights not understood: " + fields[2]);
        if ((mask & kChangingRights) != 0 && !isTrusted(fields[5]))
            return refuse(fields[5] + " may change it (" + fields[2] + ")");
    }
    return true;
}

} // namespace Base
