#pragma once
// The UI text files and the language numbering, apart from the text manager itself.
#include <map>
#include <string>
#include <vector>

namespace SetUp {

constexpr int kLanguageCount = 30;
constexpr int kTextArchiveResourceId = 504;
constexpr int kLanguageNamesResourceId = 515;

// Language code ("en", "zh_CN", ...) and ICU collation name of a UI language number; nullptr for a
// number outside 0 to 29.
const char* LanguageCode(int number);
const char* LanguageCollation(int number);

// UI language number of a Windows LANGID; 0 (English) for every LANGID without a row.
int LanguageFromLangId(unsigned int langId);

// The language number that a text file declares in its first "language" element; -1 when the
// file cannot be read or declares none.
int ReadLanguageNumber(const std::string& path);

// The printf conversions of a text, in order ("%s", "%d", "%lu", ...); "%%" is no conversion. A
// '%' that starts no valid conversion is listed as "%?" so that it never matches a real one.
std::vector<std::string> PrintfConversions(const std::wstring& text);

// Whether a translation takes the same values as the reference text: the same conversions, where
// only a text ("%s") and a number (the integer conversions) may change places, as a language orders
// them; conversions of one kind keep their order, and any other conversion its place. Such a text is
// filled by its values' kinds (Base::FillText), never handed to printf as a format.
bool SamePlaceholders(const std::wstring& translated, const std::wstring& reference);

// Replaces every text of table whose placeholders are not the same as those of the same key in
// reference (SamePlaceholders) by the reference text, and logs each replacement. Returns the keys
// replaced.
std::vector<std::string> ReplaceMismatchedFormats(std::map<std::string, std::wstring>& table,
                                                  const std::map<std::string, std::wstring>& reference);

} // namespace SetUp
