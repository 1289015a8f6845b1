/*
 * Splits dotted versions into fields and ranks one against another. The first three fields are
 * compared as numbers and the first difference decides; only when they agree does the fourth
 * field, compared as text, count. The two predicates at the end reduce that result to yes or no,
 * one by bit mask and one by exact value.
 */
#include "Version.h"

#include <cstdlib>

namespace Base {

std::vector<std::string> SplitString(const std::string& text, std::string delimiter)
{
    std::vector<std::string> items;
    // An empty delimiter would match at the same position for ever, so the text is returned as one
    // item.
    if (delimiter.empty()) {
        items.push_back(text);
        return items;
    }
    size_t start = 0;
    for (size_t pos = text.find(delimiter); pos != std::string::npos; pos = text.find(delimiter, start)) {
        items.push_back(text.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    items.push_back(text.substr(start));
    return items;
}

namespace {
bool IsPatchTag(const std::string& field)
{
    return field.find("patch") != std::string::npos;
}
} // namespace

int CompareVersion(const std::string& a, const std::string& b, const std::string& extra)
{
    const std::vector<std::string> fieldsA = SplitString(a, ".");
    const std::vector<std::string> fieldsB = SplitString(b, ".");
    const bool aHasTag = fieldsA.size() >= 4;
    const bool bHasTag = fieldsB.size() >= 4;

    // Only fields present in both are compared, so "2.4" against "2.4.1" shows no difference here.
    for (size_t i = 0; i < 3 && i < fieldsA.size() && i < fieldsB.size(); ++i) {
        const int numberA = std::atoi(fieldsA[i].c_str());
        const int numberB = std::atoi(fieldsB[i].c_str());
        // For example, 2.5.0.patch1 against 2.4.1 gives kVersionNewerPatch.
        if (numberA > numberB)
            return (aHasTag && IsPatchTag(fieldsA[3])) ? kVersionNewerPatch : kVersionNewer;
        if (numberA < numberB)
            return kVersionOlder;
    }

    if (aHasTag) {
        const std::string& tagA = fieldsA[3];
        if (IsPatchTag(tagA)) {
            // A version without a tag ranks as "patch0", so 2.4.1.patch1 against 2.4.1 gives
            // kVersionHigherPatch.
            const std::string reference = bHasTag ? fieldsB[3] : std::string("patch0");
            const int order = tagA.compare(reference);
            if (order > 0)
                return kVersionHigherPatch;
            if (order < 0)
                return kVersionOlder;
            // The same patch over its own installation (or "patch0" over a version without a tag):
            // the same version, so the package maintains its own installation instead of refusing it.
            return kVersionEqual;
        }
        // An empty tag would be found in any text, hence the check before the search.
        if (bHasTag && !fieldsB[3].empty() && extra.find(fieldsB[3]) != std::string::npos)
            return kVersionNewer;
    }
    return kVersionEqual;
}

bool CompareVersionMask(const std::string& a, const std::string& b, int mask)
{
    // Mask 1 accepts equal and higher-patch results (1, 5), mask 2 newer and newer-patch ones (2,
    // 6).
    return (mask & CompareVersion(a, b, "")) != 0;
}

bool IsOlderVersion(const std::string& installed, const std::string& version)
{
    return CompareVersion(installed, version, "") == kVersionOlder;
}

} // namespace Base
