// The components' configuration files as the steps edit them: element tables, readers, text lines,
// properties and the stream ports, with every rewrite made through a temporary file.
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "ConfigEdits.h"

#include <tinyxml2.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/Log.h"
#include "config/Codes.h"

namespace SetUp {
namespace configedit {

namespace {

// Reads and rewrites component settings held in XML and in plain "key=value" text. Builders turn
// arguments into tables of element paths and values; an editor pairs such a table with a file, and
// running it loads, applies and saves. Text properties travel as a list of lines, of which one is
// exchanged. Both routes end in one whole-file replacement by way of a temporary file. The port
// functions work as a pair: the backup must be filled from the old layout before it is written
// into the new one.
const char* const kPostgreSqlFolder = "\\VRX Servers\\PostgreSQL11.8";

// Goes down one level per name; a missing step makes the pointer null and ends the walk. An empty
// path returns the root itself, so ApplyXmlEdits filters empty paths out first and never sets the
// root's own text.
tinyxml2::XMLElement* FindPath(tinyxml2::XMLElement* root, const std::vector<std::string>& path)
{
    tinyxml2::XMLElement* element = root;
    for (const std::string& name : path) {
        if (!element)
            break;
        element = element->FirstChildElement(name.c_str());
    }
    return element;
}

const tinyxml2::XMLElement* FindPath(const tinyxml2::XMLElement* root, const std::vector<std::string>& path)
{
    // The cast only lets both overloads share one walk, which changes nothing; the result leaves
    // as const again.
    return FindPath(const_cast<tinyxml2::XMLElement*>(root), path);
}

std::string TextOf(const tinyxml2::XMLElement* element)
{
    // GetText is null for an element without text, and a std::string must not be built from null,
    // hence the test before the conversion.
    return element && element->GetText() ? element->GetText() : std::string();
}

// A name of this process's own beside the target: workers of one run edit files at the same time.
std::string TemporaryPathFor(const std::string& path)
{
    // The process id keeps two processes apart, the atomic counter two threads of one process. For
    // "a.xml" in process 1234 the first call gives "a.xml.1234-0.tmp", the next one ends in
    // "-1.tmp".
    static std::atomic<unsigned> counter{0};
#ifdef _WIN32
    const unsigned long process = GetCurrentProcessId();
#else
    const unsigned long process = static_cast<unsigned long>(getpid());
#endif
    return path + "." + std::to_string(process) + "-" + std::to_string(counter++) + ".tmp";
}

// Moves the finished temporary over the target. On failure it logs and returns false but leaves
// the temporary in place; removing it is the caller's part.
bool ReplaceWith(const std::string& temporary, const std::string& path)
{
#ifdef _WIN32
    // Turns ANSI code page text into the wide form the move needs. With length -1 the size
    // includes the terminating zero: "abc" gives 4, and the final resize to 3 drops that zero
    // again. A failed conversion has size 0 and ends as an empty string.
    auto wide = [](const std::string& text) {
        const int size = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
        std::wstring result(size > 0 ? size : 1, L'\0');
        if (size > 0)
            MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &result[0], size);
        result.resize(size > 0 ? size - 1 : 0);
        return result;
    };
    // Without MOVEFILE_REPLACE_EXISTING the move would fail whenever the target exists. Copying
    // across volumes is not allowed here, so the temporary has to lie on the target's volume.
    if (MoveFileExW(wide(temporary).c_str(), wide(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    LOG("replace %s failed, error: %lu", path.c_str(), GetLastError());
    return false;
#else
    // POSIX rename replaces an existing target by itself, so no flag is needed.
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    LOG("replace %s failed, error: %d", path.c_str(), errno);
    return false;
#endif
}

bool ContainsText(const std::string& line, const std::string& text)
{
    // An empty text is found in any line, so FindLine with an empty text returns the line it
    // starts at.
    return line.find(text) != std::string::npos;
}

} // namespace

// --- XML: what the editors set --------------------------------------------------------------------------

std::string PostgreSqlFolder(const std::string& installRoot, bool finalBackslash)
{
    // The constant begins with a backslash, so the root comes without one: "D:\App" gives
    // "D:\App\VRX Servers\PostgreSQL11.8".
    return installRoot + kPostgreSqlFolder + (finalBackslash ? "\\" : "");
}

std::string LanguageActiveValue(unsigned short languageId)
{
    return languageId == 2052 || languageId == 4100 ? "1" : "0";
}

std::vector<XmlEdit> UpgradeVersionEdits(const std::string& fromVersion, const std::string& toVersion)
{
    // Both elements are called Version and differ only by their parent. Each is looked up
    // separately, so one missing parent does not stop the other value.
    return {{{"UpgradeFrom", "Version"}, fromVersion}, {{"UpgradeTo", "Version"}, toVersion}};
}

std::vector<XmlEdit> DataBaseVersionEdits(const std::string& version)
{
    return {{{"DataBaseVersion", "DstVer"}, version}};
}

std::vector<XmlEdit> UpgradeInfoPathEdits(const std::string& programFolder, const std::string& dataFolder)
{
    // Two arguments fill four elements: the Dst and the Res element of a pair get the same folder.
    return {{{"UpgradeInfo", "DstDBMSPath"}, programFolder},
            {{"UpgradeInfo", "DstDataPath"}, dataFolder},
            {{"UpgradeInfo", "ResDBMSPath"}, programFolder},
            {{"UpgradeInfo", "ResDataPath"}, dataFolder}};
}

std::vector<XmlEdit> NodeTextEdits(const std::string& element, const std::string& text)
{
    // The name is a single step and is not split, so a text with a slash would not lead down to a
    // deeper element.
    return {{{element}, text}};
}

std::vector<XmlEdit> PostgreSqlPathEdits(const std::string& installRoot)
{
    // Written with the final backslash, whereas InstallPath in StorageEdits goes without; keep the
    // two flags apart.
    return {{{"PostgreSQLPath", "Value"}, PostgreSqlFolder(installRoot, true)}};
}

std::vector<XmlEdit> StorageEdits(int productType, const std::string& installRoot, const std::string& dataPath)
{
    // Only this branch uses installRoot; for other products the argument has no effect.
    if (productType == kProductOpenApi)
        return {{{"PostgresSQL", "DatabaseDataPath"}, dataPath},
                {{"PostgresSQL", "InstallPath"}, PostgreSqlFolder(installRoot, false)}};
    return {{{"DatabaseData", "Path"}, dataPath}};
}

std::vector<XmlEdit> LanguageActiveEdits(unsigned short languageId)
{
    // The second value is the same for any language; only the first depends on it, as 2052 gives
    // "1" and 1033 gives "0".
    return {{{"LanguageActive", "Value"}, LanguageActiveValue(languageId)}, {{"Languages", "Value"}, "0,1"}};
}

int ApplyXmlEdits(tinyxml2::XMLDocument& document, const std::vector<XmlEdit>& edits)
{
    // Counts edits carried out, not distinct elements: two edits of one path count as two, and the
    // later value stays because the table is applied in order.
    int set = 0;
    tinyxml2::XMLElement* root = document.RootElement();
    if (!root)
        return 0;
    for (const XmlEdit& edit : edits) {
        if (edit.path.empty())
            continue;
        if (tinyxml2::XMLElement* element = FindPath(root, edit.path)) {
            // SetText changes the text when the element's first child is text, and otherwise
            // inserts a text before the other children, which stay.
            element->SetText(edit.value.c_str());
            ++set;
        }
    }
    return set;
}

// --- XML: the editors' calls as data -----------------------------------------------------------------

XmlEditor PostgreSqlPathEditor(const std::string& file, const std::string& installRoot)
{
    // The empty last field means that RunXmlEditor logs nothing beforehand. The name labels the
    // call in Describe; running the editor does not look at it.
    return {"SetPostgreSQLPath", file, PostgreSqlPathEdits(installRoot), ""};
}

XmlEditor StorageEditor(const std::string& file, int productType, const std::string& installRoot,
                        const std::string& dataPath)
{
    // The log line is composed when the editor is built, so it shows the paths of that moment even
    // if the editor runs much later.
    return {"UpgradeStorage", file, StorageEdits(productType, installRoot, dataPath),
            "Upgrade Storage.xml, xml file path: " + file + ", database file path: " + dataPath};
}

XmlEditor NodeTextEditor(const std::string& file, const std::string& element, const std::string& text)
{
    return {"SetXmlNodeText", file, NodeTextEdits(element, text), ""};
}

XmlEditor SetupValuesEditor(const std::string& file, const std::string& isSysPath, const std::string& storePath,
                            const std::string& installType)
{
    // All three values hang below the same Setup element; if that is missing, none of them is set.
    return {"SetSetupXmlValues",
            file,
            {{{"Setup", "IsSysPath"}, isSysPath}, {{"Setup", "StorePath"}, storePath}, {{"Setup", "InstallType"}, installType}},
            ""};
}

XmlEditor ClusterConfigEditor(const std::string& file, const std::string& sharePath)
{
    // ClusterEnable is fixed to "1", so this editor can switch the setting on but not off.
    return {"SetClusterConfig", file, {{{"Setup", "ClusterEnable"}, "1"}, {{"Setup", "ClusterSharePath"}, sharePath}}, ""};
}

std::string Describe(const XmlEditor& editor)
{
    // For two edits the result reads: SetClusterConfig "c.xml": Setup/ClusterEnable = "1",
    // Setup/ClusterSharePath = "S:\share". The separator starts as a blank and becomes a comma
    // after the first edit.
    std::string text = editor.name + " \"" + editor.file + "\":";
    const char* separator = " ";
    for (const XmlEdit& edit : editor.edits) {
        text += separator;
        for (size_t i = 0; i < edit.path.size(); ++i)
            text += (i ? "/" : "") + edit.path[i];
        text += " = \"" + edit.value + "\"";
        separator = ", ";
    }
    return text;
}

bool RunXmlEditor(const XmlEditor& editor)
{
    // The line goes in as an argument of "%s", so a percent sign in a path is not read as a
    // format.
    if (!editor.logLine.empty())
        LOG("%s", editor.logLine.c_str());
    return EditXmlFile(editor.file, editor.edits);
}

// --- XML: readers ------------------------------------------------------------------------------------

int ParseErrorCode(const char* text)
{
    if (!text)
        return 0;
    // strtol reports an overflow through errno but never clears it; a value left by an earlier
    // call would otherwise look like ERANGE.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // "12abc" gives 12; "abc" leaves end at the start and gives 0. "99999999999" is caught by
    // ERANGE where long has 32 bits and by the INT_MAX test where it has 64.
    if (end == text || errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return 0;
    return static_cast<int>(value);
}

int ReadErrorCode(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* root = document.RootElement();
    const tinyxml2::XMLElement* element = root ? root->FirstChildElement("ErrorCode") : nullptr;
    // A recorded code of 0 and a missing code give the same result, so the caller cannot tell them
    // apart.
    return element ? ParseErrorCode(element->GetText()) : 0;
}

void ReadRoleAndUserNames(const tinyxml2::XMLDocument& document, std::string& roleNames, std::string& userNames)
{
    const tinyxml2::XMLElement* v1100 = FindPath(document.RootElement(), {"UpgradeInfo", "V1100"});
    if (!v1100)
        return;
    // The two groups are read independently: a missing RoleInfo does not keep the user names from
    // being read.
    if (const tinyxml2::XMLElement* roles = v1100->FirstChildElement("RoleInfo"))
        roleNames = TextOf(roles->FirstChildElement("RoleNames"));
    if (const tinyxml2::XMLElement* users = v1100->FirstChildElement("UserRelatedRoleInfo"))
        userNames = TextOf(users->FirstChildElement("UserNames"));
}

bool FindAttributeValue(std::string& value, const tinyxml2::XMLElement* element, const std::string& name)
{
    if (!element)
        return false;
    bool found = false;
    // There is no break after a match, so a later attribute of the same name overwrites the
    // earlier one. Names must match exactly, including case.
    for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
         attribute = attribute->Next()) {
        if (name == attribute->Name() && attribute->Value()) {
            value = attribute->Value();
            found = true;
        }
    }
    return found;
}

// --- XML files ------------------------------------------------------------------------------------

bool LoadXmlFile(const std::string& path, tinyxml2::XMLDocument& document)
{
    if (path.empty() || document.LoadFile(path.c_str()) != tinyxml2::XML_SUCCESS)
        return false;
    // A file can parse well and still have no root, for instance when it holds only a comment.
    // ReadStreamPorts uses the root without a test of its own and relies on this check.
    return document.RootElement() != nullptr;
}

bool SaveXmlFile(const tinyxml2::XMLDocument& document, const std::string& path)
{
    // The null file makes the printer collect the text in memory, so that the file on disk is not
    // touched before the whole text exists.
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    // CStrSize counts the terminating zero.
    const int size = printer.CStrSize();
    // For a text of 5 characters the size is 6; without the subtraction a zero byte would end up
    // in the file.
    return ReplaceFileContent(path, std::string(printer.CStr(), size > 0 ? size - 1 : 0));
}

bool EditXmlFile(const std::string& path, const std::vector<XmlEdit>& edits)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadXmlFile(path, document))
        return false;
    // The count is not used: true from this function says that the file was rewritten, not that a
    // value was set.
    ApplyXmlEdits(document, edits);
    return SaveXmlFile(document, path);
}

// --- plain files ------------------------------------------------------------------------------------

bool ReplaceFileContent(const std::string& path, const std::string& content)
{
    if (path.empty())
        return false;
    const std::string temporary = TemporaryPathFor(path);
    // Binary mode keeps the bytes as given; in text mode on Windows the CR LF from WriteLines
    // would become CR CR LF.
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        LOG("cannot write %s", temporary.c_str());
        return false;
    }
    // fwrite may only fill the buffer, so a full disk can show first at fflush or fclose; each
    // result counts. The call stands left of "&& written" so that the file is closed even after an
    // earlier failure.
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
    // A short write stops the condition before ReplaceWith, so a partial temporary never reaches
    // the target. ReplaceWith logs its own failure, which is why only a failed write is logged
    // below.
    if (!written || !ReplaceWith(temporary, path)) {
        if (!written)
            LOG("cannot write %s", temporary.c_str());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// --- text lines ------------------------------------------------------------------------------------

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    // Cleared before the file is opened, so a failed call does not leave the caller with lines of
    // another file.
    lines.clear();
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string content;
    char buffer[8192];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    // fread returns 0 both at the end and on an error; ferror tells them apart and has to be asked
    // before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return false;
    size_t start = 0;
    // For "a", CR, LF, "b" the first pass finds LF at 2, steps back over the CR, stores "a" and
    // goes on at 3; the second finds no LF and stores "b". A line end at the very end of the file
    // adds no empty line, and an empty file gives no lines.
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        const size_t next = end == std::string::npos ? content.size() : end + 1;
        if (end == std::string::npos)
            end = content.size();
        // CR LF and LF end a line alike; a CR elsewhere is part of the line.
        if (end > start && end < content.size() && content[end - 1] == '\r')
            --end;
        lines.push_back(content.substr(start, end - start));
        start = next;
    }
    return true;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines)
{
    // A last line that had no line end gets one here, so reading and writing back unchanged lines
    // can still change the file.
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    return ReplaceFileContent(path, content);
}

int FindLine(const std::vector<std::string>& lines, const std::string& text, int start, std::string& line)
{
    // start 3 becomes index 2; 1, 0 and negative numbers become index 0. A start past the end
    // skips the loop and gives kLineNotFound.
    const size_t first = start > 1 ? static_cast<size_t>(start) - 1 : 0;
    for (size_t i = first; i < lines.size(); ++i) {
        if (ContainsText(lines[i], text)) {
            line = lines[i];
            return static_cast<int>(i + 1);
        }
    }
    return kLineNotFound;
}

bool ReplaceLine(std::vector<std::string>& lines, int lineNumber, const std::string& text)
{
    // The lower bound is tested first, so the cast sees only positive numbers. It also rejects
    // kLineNotFound, which is 0.
    if (lineNumber < 1 || static_cast<size_t>(lineNumber) > lines.size())
        return false;
    lines[lineNumber - 1] = text;
    return true;
}

int FindPropertyLine(const std::vector<std::string>& lines, const std::string& key)
{
    // An empty key would match any line whose first non-blank character is "=".
    if (key.empty())
        return kLineNotFound;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        size_t pos = 0;
        while (pos < line.size() && blank(line[pos]))
            ++pos;
        // pos is at most the line's length, so compare does not throw; a rest shorter than the key
        // counts as different.
        if (line.compare(pos, key.size(), key) != 0)
            continue;
        pos += key.size();
        while (pos < line.size() && blank(line[pos]))
            ++pos;
        // For the key "port", "port = 1" passes; "portRange=1" fails here because "R" follows, and
        // "#port=1" has already failed at its first character.
        if (pos < line.size() && line[pos] == '=')
            return static_cast<int>(i + 1);
    }
    return kLineNotFound;
}

std::string WithPropertyValue(const std::string& line, const std::string& value)
{
    // Blanks before the equals sign stay, those after it go: "a = 1" with the value "2" becomes "a
    // =2".
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return line;
    return line.substr(0, equals + 1) + value;
}

bool SetPropertyValue(const std::string& path, const std::string& key, const std::string& value)
{
    // WriteStreamPorts relies on this refusal: a port that was not found arrives as an empty value
    // and the existing line stays.
    if (value.empty())
        return false;
    std::vector<std::string> lines;
    if (!ReadLines(path, lines))
        return false;
    const int number = FindPropertyLine(lines, key);
    if (number == kLineNotFound) {
        LOG("no line sets %s in %s; left as it is", key.c_str(), path.c_str());
        return false;
    }
    // The number comes from the same list, so ReplaceLine cannot refuse it and its result is not
    // needed.
    ReplaceLine(lines, number, WithPropertyValue(lines[number - 1], value));
    return WriteLines(path, lines);
}

// --- stream services' ports ---------------------------------------------------------------------------

void ReadStreamPorts(const std::string& streamXml, const std::string& pluginXml, StreamPortBackup& ports)
{
    // The probe separates a file that cannot be opened from one that does not parse. Only the
    // first ends the function; after a parse failure `saved` is already true and the plugin file
    // is still read.
    FILE* probe = std::fopen(streamXml.c_str(), "rb");
    if (!probe) {
        LOG("stream.xml file is not exist.");
        return;
    }
    std::fclose(probe);
    ports.saved = true;

    tinyxml2::XMLDocument stream(true, tinyxml2::PRESERVE_WHITESPACE);
    if (LoadXmlFile(streamXml, stream)) {
        const tinyxml2::XMLElement* root = stream.RootElement();
        if (!FindAttributeValue(ports.rtsp, root->FirstChildElement("rtsp"), "port"))
            LOG("rtsp_port get failed.");
        if (!FindAttributeValue(ports.websocket, root->FirstChildElement("websocket"), "port"))
            LOG("websocket_port get failed.");
        const tinyxml2::XMLElement* web = root->FirstChildElement("web");
        // newrest_port takes precedence; web_port is looked up only when it is absent. A missing
        // web element makes both lookups false without a null test here.
        if (!FindAttributeValue(ports.https, web, "newrest_port") && !FindAttributeValue(ports.https, web, "web_port"))
            LOG("https_port get failed.");
        // Logged whatever the three lookups found, so an empty pair of brackets marks a port
        // without a value.
        LOG("port get success.[rtsp_port: %s], [websocket_port: %s], [https_port: %s].", ports.rtsp.c_str(),
            ports.websocket.c_str(), ports.https.c_str());
    }

    probe = std::fopen(pluginXml.c_str(), "rb");
    if (!probe) {
        LOG("plugin_config.xml file is not exist.");
        return;
    }
    std::fclose(probe);
    tinyxml2::XMLDocument plugin(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!LoadXmlFile(pluginXml, plugin))
        return;
    const tinyxml2::XMLElement* root = plugin.RootElement();
    // Pairs each element with the field it fills. Another port needs a row here, a field in the
    // backup and an edit in WriteStreamPorts.
    const struct {
        const char* element;
        std::string* value;
    } pluginPorts[] = {{"SingleStreamPort", &ports.singleStream},
                       {"TrevalaVoiceTalkPort", &ports.voiceTalk},
                       {"TrevalaBroadcastPort", &ports.broadcast}};
    for (const auto& port : pluginPorts) {
        // A missing element leaves the field as it was, while an empty element sets it to "".
        if (const tinyxml2::XMLElement* element = root->FirstChildElement(port.element))
            *port.value = TextOf(element);
    }
    LOG("SingleStreamPort:[%s], TrevalaVoiceTalkPort:[%s], TrevalaBroadcastPort:[%s]", ports.singleStream.c_str(),
        ports.voiceTalk.c_str(), ports.broadcast.c_str());
}

void WriteStreamPorts(const std::string& properties, const std::string& pluginXml, const StreamPortBackup& ports)
{
    if (!ports.saved)
        return;
    FILE* probe = std::fopen(properties.c_str(), "rb");
    if (!probe) {
        LOG("config.properties file is not exist.");
        return;
    }
    std::fclose(probe);
    // Each call reads and rewrites the file by itself and its result is ignored, so a key without
    // a line does not keep the other ports from being set.
    SetPropertyValue(properties, "ums.1.rtspPort", ports.rtsp);
    SetPropertyValue(properties, "ums.1.webSocketPort", ports.websocket);
    SetPropertyValue(properties, "ums.1.httpsPort", ports.https);

    probe = std::fopen(pluginXml.c_str(), "rb");
    if (!probe) {
        LOG("plugin_config.xml file is not exist.");
        return;
    }
    std::fclose(probe);
    std::vector<XmlEdit> edits;
    // An edit with an empty value would blank the element's text, so only ports with a value enter
    // the table.
    if (!ports.singleStream.empty())
        edits.push_back({{"SingleStreamPort"}, ports.singleStream});
    if (!ports.voiceTalk.empty())
        edits.push_back({{"TrevalaVoiceTalkPort"}, ports.voiceTalk});
    if (!ports.broadcast.empty())
        edits.push_back({{"TrevalaBroadcastPort"}, ports.broadcast});
    // With no port to set the table is empty, yet the file is still loaded and written back as
    // parsed.
    EditXmlFile(pluginXml, edits);
}

} // namespace configedit
} // namespace SetUp
