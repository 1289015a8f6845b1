#pragma once
// The components' configuration files as the steps edit them: which XML elements an editor sets
// (tables of element paths and values), the readers of the database-upgrade tool's result, the text
// lines of plain configuration files and their "key=value" properties, and the stream services'
// ports carried over an upgrade. OS-free; the component objects' editors (ComponentEditors.cpp) call
// these with their paths and the facts of the run.
//
// Every rewrite of a file is whole: the new content goes to a temporary file beside the original,
// which then replaces it, so a crash leaves the old file or the new one, never half of one. A file
// that did not load (missing, empty, not well-formed) is never written.
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace SetUp {

// The ports of a streaming component, saved before an upgrade and written back after it.
struct StreamPortBackup {
    bool saved = false;
    std::string rtsp;
    std::string websocket;
    std::string https;
    std::string singleStream;
    std::string voiceTalk;
    std::string broadcast;
};

namespace configedit {

// --- XML: what the editors set ------------------------------------------------------------------------
// One element below the root (the root's own name is never tested), each step the first child
// element of that name, and the text it gets.
struct XmlEdit {
    std::vector<std::string> path;
    std::string value;
};

// The database program folder of an installation: root + "\VRX Servers\PostgreSQL11.8", with a final
// backslash when asked.
std::string PostgreSqlFolder(const std::string& installRoot, bool finalBackslash);
// "1" for the user languages 2052 (Chinese, PRC) and 4100 (Chinese, Singapore), else "0".
std::string LanguageActiveValue(unsigned short languageId);

std::vector<XmlEdit> UpgradeVersionEdits(const std::string& fromVersion, const std::string& toVersion);
std::vector<XmlEdit> DataBaseVersionEdits(const std::string& version);
std::vector<XmlEdit> UpgradeInfoPathEdits(const std::string& programFolder, const std::string& dataFolder);
std::vector<XmlEdit> NodeTextEdits(const std::string& element, const std::string& text);
std::vector<XmlEdit> PostgreSqlPathEdits(const std::string& installRoot);
// The open-API stack (product type 3) keeps its data path and database folder under PostgresSQL;
// every other product its data path under DatabaseData.
std::vector<XmlEdit> StorageEdits(int productType, const std::string& installRoot, const std::string& dataPath);
std::vector<XmlEdit> LanguageActiveEdits(unsigned short languageId);

// Sets each edit whose whole path exists; a missing element skips only its own value. The number of
// elements set.
int ApplyXmlEdits(tinyxml2::XMLDocument& document, const std::vector<XmlEdit>& edits);

// --- XML: the editors' calls as data -------------------------------------------------------------
// One call of a component object's XML editor: the editor's name, the file, the editor's table of
// edits for the call's arguments and the line the editor logs before it edits (none for most). A
// component object's editor (ComponentEditors.cpp) and a plan's editor action (Plan::EditXml) both
// run it through RunXmlEditor, so the two are one code.
struct XmlEditor {
    std::string name;
    std::string file;
    std::vector<XmlEdit> edits;
    std::string logLine;
};

// SetPostgreSQLPath: PostgreSQLPath/Value, the database folder with a final backslash.
XmlEditor PostgreSqlPathEditor(const std::string& file, const std::string& installRoot);
// UpgradeStorage: StorageEdits, logged "Upgrade Storage.xml, xml file path: ..., database file path: ...".
XmlEditor StorageEditor(const std::string& file, int productType, const std::string& installRoot,
                        const std::string& dataPath);
// SetXmlNodeText: one child element of the root.
XmlEditor NodeTextEditor(const std::string& file, const std::string& element, const std::string& text);
// SetSetupXmlValues: Setup/IsSysPath, Setup/StorePath and Setup/InstallType (a shared-storage hot spare).
XmlEditor SetupValuesEditor(const std::string& file, const std::string& isSysPath, const std::string& storePath,
                            const std::string& installType);
// SetClusterConfig: Setup/ClusterEnable "1" and Setup/ClusterSharePath.
XmlEditor ClusterConfigEditor(const std::string& file, const std::string& sharePath);

// `<name> "<file>": a/b = "value", ...`: how a plan describes the call.
std::string Describe(const XmlEditor& editor);
// Logs the editor's line (when it has one), then EditXmlFile.
bool RunXmlEditor(const XmlEditor& editor);

// --- XML: readers ---------------------------------------------------------------------------------
// The decimal number at the start of the text (leading blanks and a sign accepted, ending at the
// first non-digit); 0 for a null or empty text, a text without a number and one out of int's range.
int ParseErrorCode(const char* text);
// The root's ErrorCode, 0 when the root, the element or its text is missing.
int ReadErrorCode(const tinyxml2::XMLDocument& document);
// UpgradeInfo/V1100/RoleInfo/RoleNames and UpgradeInfo/V1100/UserRelatedRoleInfo/UserNames: "" for
// a missing name element or text; an out-argument whose parent element is missing keeps its value.
void ReadRoleAndUserNames(const tinyxml2::XMLDocument& document, std::string& roleNames, std::string& userNames);
// The value of the element's last attribute of that name that has a value; false when the element
// is null or has none (the out-text is then unchanged).
bool FindAttributeValue(std::string& value, const tinyxml2::XMLElement* element, const std::string& name);

// --- XML files ------------------------------------------------------------------------------------
// Loads the whole file (entities processed, whitespace preserved); true when it has a root element.
bool LoadXmlFile(const std::string& path, tinyxml2::XMLDocument& document);
// Writes the document (not compact) through a temporary file that replaces the original.
bool SaveXmlFile(const tinyxml2::XMLDocument& document, const std::string& path);
// Load, apply, save (also when no element was found, so the file is rewritten as parsed). False
// when the file did not load (nothing written) or could not be written (the original stays).
bool EditXmlFile(const std::string& path, const std::vector<XmlEdit>& edits);

// --- plain files ---------------------------------------------------------------------------------
// Replaces the file's content as a whole: a temporary file beside it, then the replacement (on
// Windows with the write carried through to the disk). False, with the original unchanged and the
// temporary file removed, when either fails.
bool ReplaceFileContent(const std::string& path, const std::string& content);

// --- text lines ---------------------------------------------------------------------------------------
// Lines are read with CR LF or LF ends and written back each followed by CR LF; their bytes stay.
constexpr int kLineNotFound = 0;
constexpr int kFileUnreadable = -1;

// False when the file cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>& lines);
bool WriteLines(const std::string& path, const std::vector<std::string>& lines);

// The 1-based number of the first line at or after `start` (0 and 1 both mean the first line) that
// contains the text anywhere, its text in `line`; kLineNotFound (line unchanged) when none does.
// A caller that computes a neighbouring line's number tests for kLineNotFound first.
int FindLine(const std::vector<std::string>& lines, const std::string& text, int start, std::string& line);
// Replaces line n (1-based) when the file has it; false (nothing changed) otherwise.
bool ReplaceLine(std::vector<std::string>& lines, int lineNumber, const std::string& text);

// The 1-based number of the first line that sets the key: the key at the start of the line (after
// optional blanks), optional blanks, then "=". A key that is only part of a longer key, or that
// stands in a comment or a value, does not count. kLineNotFound when no line sets it.
int FindPropertyLine(const std::vector<std::string>& lines, const std::string& key);
// The line with everything after its first "=" replaced by the value.
std::string WithPropertyValue(const std::string& line, const std::string& value);
// Sets the key's value in the file: one rewrite. False, and the file untouched, when the value is
// empty, the file cannot be read or written, or no line sets the key.
bool SetPropertyValue(const std::string& path, const std::string& key, const std::string& value);

// --- stream services' ports ---------------------------------------------------------------------------
// From the old layout (stream.xml, plugin_config.xml): sets `saved` once stream.xml exists, and every
// value found. Logged as the installer logs them.
void ReadStreamPorts(const std::string& streamXml, const std::string& pluginXml, StreamPortBackup& ports);
// Into the new layout (conf\config.properties, bin\plugin_config.xml), when saved; an empty value is
// never written, and the plugin file is not touched when the properties file is missing.
void WriteStreamPorts(const std::string& properties, const std::string& pluginXml, const StreamPortBackup& ports);

} // namespace configedit
} // namespace SetUp
