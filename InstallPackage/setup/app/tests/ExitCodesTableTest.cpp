// The exit codes a deployment tool reads: every code the program names (ExitCodes.h) has its row in
// the README's table, and the table names no code the program does not have.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The values of the named codes: "kExit<Name> = <value>," in the header's enumeration.
std::set<int> NamedCodes(const std::string& header)
{
    std::set<int> codes;
    const std::regex named(R"(\bkExit\w+\s*=\s*(\d+)\s*,)");
    for (std::sregex_iterator it(header.begin(), header.end(), named), end; it != end; ++it)
        codes.insert(std::stoi((*it)[1].str()));
    return codes;
}

// The codes of the rows of the README's exit-code table: from its heading to the next heading.
std::set<int> TableCodes(const std::string& readme)
{
    std::set<int> codes;
    const std::string heading = "## Exit codes of setup.exe";
    const size_t begin = readme.find(heading);
    if (begin == std::string::npos)
        return codes;
    const size_t end = readme.find("\n#", begin + heading.size());
    std::istringstream section(readme.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    const std::regex row(R"(^\|\s*(\d+)\s*\|)");
    std::smatch match;
    for (std::string line; std::getline(section, line);)
        if (std::regex_search(line, match, row))
            codes.insert(std::stoi(match[1].str()));
    return codes;
}

std::string Listed(const std::set<int>& codes)
{
    std::string text;
    for (int code : codes)
        text += " " + std::to_string(code);
    return text;
}

TEST(ExitCodesTable, TheReadmeRowsAndTheNamedCodesAgree)
{
    const std::set<int> named = NamedCodes(ReadText(SETUP_EXIT_CODES_HEADER));
    const std::set<int> rows = TableCodes(ReadText(SETUP_README));
    ASSERT_GE(named.size(), 10u) << "the header's codes were not read";
    ASSERT_GE(rows.size(), 10u) << "the README's table was not found";
    std::set<int> withoutRow, withoutName;
    for (int code : named)
        if (!rows.count(code))
            withoutRow.insert(code);
    for (int code : rows)
        if (!named.count(code))
            withoutName.insert(code);
    EXPECT_TRUE(withoutRow.empty()) << "named codes without a README row:" << Listed(withoutRow);
    EXPECT_TRUE(withoutName.empty()) << "README rows without a named code:" << Listed(withoutName);
}

// The reading itself: a code named twice counts once, a row outside the table is no row of it.
TEST(ExitCodesTable, ReadsOnlyTheTableAndTheEnumeration)
{
    EXPECT_EQ(NamedCodes("enum { kExitA = 0, // x\n kExitB = 1605, kExitC = 1605,\n kOther = 7,\n};"),
              (std::set<int>{0, 1605}));
    const std::string readme = "| 9 | before |\n## Exit codes of setup.exe\n\n| code | meaning |\n|---|---|\n"
                               "| 0 | success |\n| 1618 | busy |\n\n### Unattended command lines\n| 3 | after |\n";
    EXPECT_EQ(TableCodes(readme), (std::set<int>{0, 1618}));
}

} // namespace
