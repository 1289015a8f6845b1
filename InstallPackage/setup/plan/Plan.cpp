// Building plans: each builder composes its action, cmd line and one-line description.
#include "Plan.h"

#include "ComponentCommands.h"
#include "DeploymentWork.h"
#include "base/StringUtils.h"

namespace SetUp {

namespace {
// Assembles a list of actions without carrying any of them out. Each builder fills one action with
// its kind, its operands and a description for the log, appends it and returns the plan, so calls
// can be chained. Cmd-based builders share AddCmd and then complete the action at the end of the
// list. Modifiers such as Leaves, Within or OnlyIf change that last action, so they must directly
// follow the builder they belong to, and they do nothing on an empty plan. Postconditions and
// shortcuts are plain values that supply their own wording.
std::string Quote(const std::string& text)
{
    return "\"" + text + "\"";
}

// The message as the log's narrow text (the ANSI code page on Windows, UTF-8 elsewhere).
std::string Narrow(const CString& text)
{
#ifdef _WIN32
    return Base::CStringToString(text);
#else
    std::string narrow;
    for (wchar_t c : text) {
        // Here each wchar_t is taken as a whole code point, so there are no surrogate pairs to
        // join as in Utf8 below.
        const unsigned long code = static_cast<unsigned long>(c);
        if (code < 0x80) {
            narrow.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            // For 0xE9 the upper bits are 3 and the lower six are 0x29, which gives the bytes 0xC3
            // and 0xA9.
            narrow.push_back(static_cast<char>(0xC0 | (code >> 6)));
            narrow.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            narrow.push_back(static_cast<char>(0xE0 | (code >> 12)));
            narrow.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            narrow.push_back(static_cast<char>(0xF0 | (code >> 18)));
            narrow.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return narrow;
#endif
}

// UTF-8 of a UTF-16 text, for a description in the log.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Expects UTF-16 units. The mask keeps 16 bits, so a signed or wider wchar_t cannot bring
        // in extra high bits.
        unsigned long c = static_cast<unsigned long>(text[i]) & 0xFFFF;
        // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600,
        // written below as F0 9F 98 80. The ++i consumes the second unit. A high half at the very
        // end of the text has no partner and is encoded by itself.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + ((static_cast<unsigned long>(text[++i]) & 0xFFFF) - 0xDC00);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

const char* RootName(RegistryRoot root)
{
    return root == RegistryRoot::kLocalMachine ? "HKLM" : "HKCU";
}
} // namespace

std::string Postcondition::Describe() const
{
    // The wording goes into the description of a check action, so changing a phrase here changes
    // the log.
    switch (kind) {
    case kNone: return "";
    // The same words for ours alone (the folder): what is judged is that ours is registered.
    case kServiceRegistered: return "service " + Quote(subject) + " registered";
    case kServiceRunning: return "service " + Quote(subject) + " running";
    // The same words for ours alone (the folder): what is judged is that ours is gone.
    case kServiceAbsent: return "service " + Quote(subject) + " absent";
    case kFilePresent: return Quote(subject) + " present";
    case kFileAbsent: return Quote(subject) + " absent";
    case kProcessGone: return "process " + Process().Describe() + " gone";
    // The subject is the port number as decimal text, as TcpPortFree made it, and therefore stands
    // without quotes.
    case kTcpPortFree: return "TCP port " + subject + " free";
    case kServiceNotForeign: {
        std::string names;
        // Goes through Services() and not the subject, which for several services is one joined
        // text; this way each name gets its own quotes.
        for (const std::string& service : Services())
            names += (names.empty() ? "" : ", ") + Quote(service);
        // The member list is empty for a single service, so its size selects the singular there:
        // service "a" absent or of "D:\x", but services "a", "b" absent or of "D:\x".
        return (services.size() > 1 ? "services " : "service ") + names + " absent or of " + Quote(folder);
    }
    }
    // Reached only by a kind that has no case above.
    return "";
}

// A shortcut of a known name: "the shortcut "<name>" of the desktop"; one named by a text: "the desktop
// shortcut "<text>"", with the display name it is filled with unless it is the package's own.
std::string Shortcut::Describe() const
{
    // A non-empty name decides the form; text and display name are then not looked at.
    if (!name.empty()) {
        std::string where = desktop ? "the desktop" : "the start menu";
        // The folder is mentioned for the start menu only; for a desktop shortcut it is left out
        // even when set.
        if (!desktop && !folder.empty())
            where += " folder " + Quote(folder);
        return "delete the shortcut " + Quote(Utf8(name)) + " of " + where;
    }
    std::string line = std::string("delete the ") + (desktop ? "desktop" : "start-menu") + " shortcut " + Quote(text);
    if (!desktop && !folder.empty())
        line += " of the start-menu folder " + Quote(folder);
    // An explicit display name comes first. Otherwise a type other than -1 or the brand flag adds
    // the type; with -1 and no flag nothing is added.
    if (!displayName.empty())
        line += " named with " + Quote(Utf8(displayName));
    else if (displayType != -1 || brandName)
        line += " named with the display name of type " + std::to_string(displayType) +
                (brandName ? " with the brand name" : "");
    return line;
}

Shortcut NamedShortcut(bool desktop, const std::wstring& name, const std::string& folder)
{
    // The text stays empty; Describe recognises this form by its name, so the name must not be
    // empty.
    Shortcut shortcut;
    shortcut.desktop = desktop;
    shortcut.name = name;
    shortcut.folder = folder;
    return shortcut;
}

Shortcut TextShortcut(bool desktop, const std::string& text)
{
    // The name stays empty, which selects the text form in Describe. Folder and display name keep
    // their defaults, and the caller can set them on the returned value.
    Shortcut shortcut;
    shortcut.desktop = desktop;
    shortcut.text = text;
    return shortcut;
}

Postcondition ServiceRegistered(const std::string& service)
{
    // The values are kind, subject, folder and service list, in the order of the struct's fields;
    // here no folder is named.
    return {Postcondition::kServiceRegistered, service, "", {}};
}
Postcondition ServiceRegisteredIn(const std::string& service, const std::string& folder)
{
    // Describe words this like the form without a folder, so the log line does not show that a
    // folder was given.
    return {Postcondition::kServiceRegistered, service, folder, {}};
}
Postcondition ServiceRunning(const std::string& service)
{
    return {Postcondition::kServiceRunning, service, "", {}};
}
Postcondition ServiceAbsent(const std::string& service)
{
    return {Postcondition::kServiceAbsent, service, "", {}};
}
Postcondition ServiceAbsentFrom(const std::string& service, const std::string& folder)
{
    return {Postcondition::kServiceAbsent, service, folder, {}};
}
Postcondition FilePresent(const std::string& path)
{
    // Also used for folders: CreateFolder attaches it to the folder's path.
    return {Postcondition::kFilePresent, path, "", {}};
}
Postcondition FileAbsent(const std::string& path)
{
    // RemoveFolder and RecycleFolder attach this to folders as well, so it covers more than plain
    // files.
    return {Postcondition::kFileAbsent, path, "", {}};
}
ProcessImage Postcondition::Process() const
{
    // The folder decides how the subject is read: without one it is passed on as an image of its
    // own, with one it is an exe name to be looked for in that folder.
    return folder.empty() ? ProcessImage::File(subject) : ProcessImage::NamedIn(subject, folder);
}

Postcondition ProcessGone(const std::string& image)
{
    return {Postcondition::kProcessGone, image, "", {}};
}
Postcondition ProcessGoneIn(const std::string& exeName, const std::string& folder)
{
    // Takes the same name and folder as EndProcessesIn, so that the condition speaks of the
    // processes the action ends.
    return {Postcondition::kProcessGone, exeName, folder, {}};
}
Postcondition TcpPortFree(unsigned short port)
{
    return {Postcondition::kTcpPortFree, std::to_string(port), "", {}};
}

Postcondition ServiceNotForeign(const std::string& service, const std::string& folder)
{
    return {Postcondition::kServiceNotForeign, service, folder, {}};
}
Postcondition ServiceNotForeign(const std::vector<std::string>& services, const std::string& folder)
{
    // A list of one takes the single form and leaves the service list empty, so both overloads
    // build the same condition for one service.
    if (services.size() == 1)
        return ServiceNotForeign(services.front(), folder);
    // The joined names serve as subject only; the list itself is kept in the last field, since the
    // names could not be split reliably at the commas again.
    std::string names;
    for (const std::string& service : services)
        names += (names.empty() ? "" : ", ") + service;
    return {Postcondition::kServiceNotForeign, names, folder, services};
}
std::vector<std::string> Postcondition::Services() const
{
    // Gives single and multiple conditions one shape, so a caller can loop without asking which
    // overload built the condition.
    return services.empty() ? std::vector<std::string>{subject} : services;
}

bool ServiceBelongsToRoot(const std::string& commandLine, const std::string& root)
{
    return Base::ProgramLiesIn(commandLine, root);
}

bool Action::UsesCmd() const
{
    // These are exactly the kinds the builders create through AddCmd, the ones whose `line` is
    // filled. A new cmd-based kind must be added here too, or the default reports it as not using
    // cmd.
    switch (kind) {
    case ActionKind::kCopyFile:
    case ActionKind::kDeleteFile:
    case ActionKind::kRemoveFolder:
    case ActionKind::kCopyTree:
    case ActionKind::kMove:
    case ActionKind::kCommand:
    case ActionKind::kRunBatch: return true;
    default: return false;
    }
}

bool Action::WithoutResultContract() const
{
    // A batch answers true here and in UsesCmd, a program only here, so the two questions cannot
    // replace each other.
    return kind == ActionKind::kRunBatch || kind == ActionKind::kRunProgram;
}

Plan& Plan::Add(Action action)
{
    // The action goes to the end of the list, where the modifiers look for it. It is taken by
    // value and moved on, so builders can hand over theirs without a copy.
    m_actions.push_back(std::move(action));
    return *this;
}

Plan& Plan::Append(const Action& action)
{
    // Copies the action with everything already set on it, such as its postcondition, time limit
    // and best-effort mark.
    return Add(action);
}

Plan& Plan::AddCmd(ActionKind kind, Base::CCmdLine line)
{
    Action action;
    action.kind = kind;
    // The description has to be taken before the line is moved into the action; in the other order
    // it would be made from a moved-from object.
    action.description = "cmd " + line.Str();
    action.line = std::move(line);
    return Add(std::move(action));
}

Plan& Plan::Copy(const std::string& sourceFile, const std::string& target)
{
    AddCmd(ActionKind::kCopyFile, commands::CmdCopyFile(sourceFile, target));
    // AddCmd knows only kind, line and description, so the operands are added to the action it has
    // just appended. Saves falls back on source when it is given an empty text.
    m_actions.back().source = sourceFile;
    m_actions.back().target = target;
    return *this;
}

Plan& Plan::Delete(const std::string& file)
{
    AddCmd(ActionKind::kDeleteFile, commands::CmdDelFile(file));
    // The target is also what Restores falls back on when it is given an empty text.
    m_actions.back().target = file;
    // del ends with 0 also for a file it could not remove, and a file that is not there is deleted.
    return Leaves(FileAbsent(file)).DoneWhenAbsent();
}

Plan& Plan::RemoveFolder(const std::string& folder)
{
    AddCmd(ActionKind::kRemoveFolder, commands::DeleteDir(folder));
    m_actions.back().target = folder;
    // rd reports some failures (a file in use below the folder) only on its console, and fails for a
    // folder that is not there, which is removed already.
    return Leaves(FileAbsent(folder)).DoneWhenAbsent();
}

Plan& Plan::CopyTree(const std::string& sourceFolder, const std::string& targetFolder)
{
    AddCmd(ActionKind::kCopyTree, commands::XcopyDir(sourceFolder, targetFolder));
    m_actions.back().source = sourceFolder;
    m_actions.back().target = targetFolder;
    return *this;
}

Plan& Plan::CopyTree(const std::string& sourceFolder, const std::string& targetFolder, const Base::CCmdLine& line)
{
    // The folders are stored as given and not read from the line, so the caller must pass a line
    // that copies exactly these two.
    AddCmd(ActionKind::kCopyTree, line);
    m_actions.back().source = sourceFolder;
    m_actions.back().target = targetFolder;
    return *this;
}

Plan& Plan::Move(const std::string& source, const std::string& target)
{
    // Unlike Delete and RemoveFolder this attaches no postcondition; a caller that wants one adds
    // Leaves after it.
    AddCmd(ActionKind::kMove, commands::CmdMoveDir(source, target));
    m_actions.back().source = source;
    m_actions.back().target = target;
    return *this;
}

Plan& Plan::Command(const Base::CCmdLine& line)
{
    // No source or target is set, so Saves and Restores need an explicit text after this builder.
    return AddCmd(ActionKind::kCommand, line);
}

Plan& Plan::RunBatch(const std::string& folder, const std::string& batch)
{
    AddCmd(ActionKind::kRunBatch, commands::ExecInDir(folder, batch));
    // Folder and batch name are kept beside the finished line, so they can be read without parsing
    // it.
    m_actions.back().target = folder;
    m_actions.back().name = batch;
    return *this;
}

Plan& Plan::RunBatch(const std::string& folder, const std::string& batch, const std::string& parameter)
{
    // The parameter ends up in the line and so in the description, but in no field of its own.
    AddCmd(ActionKind::kRunBatch, commands::BatchWithParam(folder, batch, parameter));
    m_actions.back().target = folder;
    m_actions.back().name = batch;
    return *this;
}

Plan& Plan::RunBatchArgs(const std::string& folder, const std::string& batch, const std::string& arguments)
{
    AddCmd(ActionKind::kRunBatch, commands::BatchWithParams(folder, batch, arguments));
    m_actions.back().target = folder;
    m_actions.back().name = batch;
    return *this;
}

Plan& Plan::RunBatchArgsToLog(const std::string& folder, const std::string& batch, const std::string& arguments,
                              const std::string& logFile)
{
    // The log file is likewise part of the line only; target still names the folder of the batch.
    AddCmd(ActionKind::kRunBatch, commands::BatchWithParamsToLog(folder, batch, arguments, logFile));
    m_actions.back().target = folder;
    m_actions.back().name = batch;
    return *this;
}

Plan& Plan::RunProgram(const std::string& program, const std::string& parameters)
{
    // Started without cmd, so `line` stays empty: the program is in source and its parameters are
    // in text.
    Action action;
    action.kind = ActionKind::kRunProgram;
    action.source = program;
    action.text = parameters;
    action.description = "run " + Quote(program) + (parameters.empty() ? "" : " " + parameters);
    return Add(std::move(action));
}

namespace {
// Returns the action without adding it, so callers can still set target, flag or description
// before it enters the plan.
Action ServiceAction(ActionKind kind, const std::string& verb, const std::string& service)
{
    Action action;
    action.kind = kind;
    action.name = service;
    action.description = verb + " service " + Quote(service);
    return action;
}
} // namespace

Plan& Plan::RemoveService(const std::string& service, const std::string& ownFolder)
{
    Action action = ServiceAction(ActionKind::kRemoveService, "remove", service);
    // For service actions target holds the folder the service should belong to, not something to
    // be removed. The same folder goes into the postcondition, so action and check concern the
    // same service.
    action.target = ownFolder;
    Add(std::move(action));
    return Leaves(ServiceAbsentFrom(service, ownFolder)).DoneWhenAbsent();
}

Plan& Plan::RemoveServices(const std::vector<std::string>& services, const std::string& ownFolder)
{
    // Adds one action per service, so a modifier chained after this call reaches only the last
    // one. For an empty list nothing is added, and the modifier would then change whatever action
    // came before.
    for (const std::string& service : services)
        RemoveService(service, ownFolder);
    return *this;
}

Plan& Plan::StopService(const std::string& service)
{
    // Target stays empty, so this form names no owning folder. Neither form of StopService
    // attaches a postcondition.
    return Add(ServiceAction(ActionKind::kStopService, "stop", service));
}

Plan& Plan::StopService(const std::string& service, const std::string& ownFolder)
{
    Action action = ServiceAction(ActionKind::kStopService, "stop", service);
    action.target = ownFolder;
    return Add(std::move(action));
}

Plan& Plan::RunService(const std::string& service, const std::string& ownFolder)
{
    // Does not itself demand that the service runs afterwards; chain Leaves with ServiceRunning
    // where that matters.
    Action action = ServiceAction(ActionKind::kStartService, "start", service);
    action.target = ownFolder;
    return Add(std::move(action));
}

Plan& Plan::SetStartType(const std::string& service, bool automatic)
{
    Action action = ServiceAction(ActionKind::kSetStartType, "set start type of", service);
    // The flag carries the choice, true for automatic; the words added below serve only the log.
    action.flag = automatic;
    action.description += automatic ? " to automatic" : " to on demand";
    return Add(std::move(action));
}

Plan& Plan::EndProcess(const std::string& image)
{
    Action action;
    action.kind = ActionKind::kEndProcess;
    // The image is used unchanged for the action, its description and the postcondition, so all
    // three refer to the same process.
    action.name = image;
    action.description = "end process " + ProcessImage::File(image).Describe();
    Add(std::move(action));
    return Leaves(ProcessGone(image)).DoneWhenAbsent();
}

Plan& Plan::EndProcessesIn(const std::string& exeName, const std::string& folder)
{
    Action action;
    action.kind = ActionKind::kEndProcess;
    // Name and folder stay separate; together they limit the action to processes of that name in
    // that folder, as the postcondition does.
    action.name = exeName;
    action.target = folder;
    action.description = "end process " + ProcessImage::NamedIn(exeName, folder).Describe();
    Add(std::move(action));
    return Leaves(ProcessGoneIn(exeName, folder)).DoneWhenAbsent();
}

Plan& Plan::SetXmlValue(const std::string& file, const std::string& elementPath, const std::string& value)
{
    Action action;
    action.kind = ActionKind::kSetXmlValue;
    action.target = file;
    // The element path is one text here, whereas an XmlEditor holds it as a list of steps.
    action.name = elementPath;
    action.text = value;
    action.description = "set " + elementPath + " in " + Quote(file) + " to " + Quote(value);
    return Add(std::move(action));
}

Plan& Plan::SetRegistryValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                             const std::string& data)
{
    Action action;
    action.kind = ActionKind::kSetRegistryValue;
    action.root = root;
    // Registry actions share one layout: target is the key, name the value's name, and the data is
    // in text, or in number for a DWORD.
    action.target = key;
    action.name = valueName;
    action.text = data;
    action.description =
        std::string("set registry value ") + RootName(root) + "\\" + key + "\\" + valueName + " to " + Quote(data);
    return Add(std::move(action));
}

Plan& Plan::DeleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& valueName)
{
    Action action;
    action.kind = ActionKind::kDeleteRegistryValue;
    action.root = root;
    action.target = key;
    action.name = valueName;
    // Not marked with DoneWhenAbsent, unlike the deletion of files and services; a caller that
    // wants this adds it.
    action.description = std::string("delete registry value ") + RootName(root) + "\\" + key + "\\" + valueName;
    return Add(std::move(action));
}

Plan& Plan::CreateRegistryKey(RegistryRoot root, const std::string& key, unsigned long attempts)
{
    Action action;
    action.kind = ActionKind::kCreateRegistryKey;
    action.root = root;
    action.target = key;
    // A request for 0 attempts becomes 1, so the key is tried at least once. The description reads
    // the corrected number, so the log agrees with it.
    action.number = attempts == 0 ? 1 : attempts;
    action.description = std::string("create registry key ") + RootName(root) + "\\" + key + " (up to " +
                         std::to_string(action.number) + " attempts)";
    return Add(std::move(action));
}

Plan& Plan::Unpack(const std::string& archive, const std::string& folder)
{
    Action action;
    action.kind = ActionKind::kUnpack;
    action.source = archive;
    action.target = folder;
    action.description = "unpack " + Quote(archive) + " into " + Quote(folder);
    return Add(std::move(action));
}

Plan& Plan::TellUser(const CString& message)
{
    Action action;
    action.kind = ActionKind::kTellUser;
    action.message = message;
    // Only the description is narrowed; the action keeps the original message for display.
    action.description = "tell the user " + Quote(Narrow(message));
    return Add(std::move(action));
}

Plan& Plan::SetRegistryDword(RegistryRoot root, const std::string& key, const std::string& valueName,
                             unsigned long data)
{
    Action action;
    action.kind = ActionKind::kSetRegistryDword;
    action.root = root;
    action.target = key;
    action.name = valueName;
    // The data stays a number, and the "(DWORD)" in the description tells this apart from a text
    // value of the same digits.
    action.number = data;
    action.description = std::string("set registry value ") + RootName(root) + "\\" + key + "\\" + valueName + " to " +
                         std::to_string(data) + " (DWORD)";
    return Add(std::move(action));
}

Plan& Plan::EditXml(const configedit::XmlEditor& editor)
{
    Action action;
    action.kind = ActionKind::kEditXml;
    action.target = editor.file;
    // Stores the complete table, so the values are those of the time the plan was built; later
    // changes to the caller's editor have no effect.
    action.editor = editor;
    action.description = configedit::Describe(editor);
    return Add(std::move(action));
}

Plan& Plan::WriteResource(int resource, const std::string& type, const std::string& file)
{
    Action action;
    action.kind = ActionKind::kWriteResource;
    // The field is unsigned and shared by several kinds; here it holds the resource number, while
    // text holds the resource type.
    action.number = static_cast<unsigned long>(resource);
    action.text = type;
    action.target = file;
    action.description = "write resource " + type + " " + std::to_string(resource) + " as " + Quote(file);
    Add(std::move(action));
    return Leaves(FilePresent(file));
}

Plan& Plan::CreateFolder(const std::string& folder)
{
    Action action;
    action.kind = ActionKind::kCreateFolder;
    action.target = folder;
    action.description = "create folder " + Quote(folder);
    Add(std::move(action));
    return Leaves(FilePresent(folder));
}

Plan& Plan::Check(const Postcondition& condition)
{
    Action action;
    action.kind = ActionKind::kCheck;
    // The condition goes into `checked` because testing it is the action's whole work; `leaves`
    // remains free for a modifier.
    action.checked = condition;
    action.description = "check " + condition.Describe();
    return Add(std::move(action));
}

Plan& Plan::LogLine(const std::string& line)
{
    Action action;
    action.kind = ActionKind::kLogLine;
    action.text = line;
    action.description = "log " + Quote(line);
    return Add(std::move(action));
}

std::string CertificateFolder(const std::string& tempFolder, const std::string& name)
{
    // Adds no separator, so tempFolder must end with a backslash: "C:\T\" and "web" give
    // "C:\T\OpensslCreateCert-web".
    return tempFolder + "OpensslCreateCert-" + name;
}

Plan& Plan::MakeCertificates(const std::string& tempFolder, const std::string& name, bool internal)
{
    Action action;
    action.kind = ActionKind::kMakeCertificates;
    action.name = name;
    action.flag = internal;
    // A later step finds this folder by calling CertificateFolder with the same two arguments, so
    // the name must not be composed differently in either place.
    action.target = CertificateFolder(tempFolder, name);
    action.description = "make the " + std::string(internal ? "server and internal" : "server") +
                         " certificates of " + Quote(name) + " in " + Quote(action.target);
    return Add(std::move(action));
}

Plan& Plan::DeleteShortcut(const Shortcut& shortcut)
{
    Action action;
    action.kind = ActionKind::kDeleteShortcut;
    action.shortcut = shortcut;
    action.description = shortcut.Describe();
    return Add(std::move(action));
}

Plan& Plan::DeleteUninstallEntry(int productType)
{
    Action action;
    action.kind = ActionKind::kDeleteUninstallKey;
    // The product type is stored as a number; finding the entry that belongs to it is left to
    // whatever runs the action.
    action.number = static_cast<unsigned long>(productType);
    action.description = "delete the uninstall entry of product type " + std::to_string(productType);
    return Add(std::move(action));
}

Plan& Plan::DeletePublicDataFolder(int productType)
{
    Action action;
    action.kind = ActionKind::kDeletePublicData;
    action.number = static_cast<unsigned long>(productType);
    action.description = "delete the public data folder of product type " + std::to_string(productType);
    return Add(std::move(action));
}

Plan& Plan::RecycleFolder(const std::string& folder)
{
    Action action;
    action.kind = ActionKind::kRecycleFolder;
    action.target = folder;
    action.description = "move the folder " + folder + " to the recycle bin";
    Add(std::move(action));
    // Demands that the folder is gone but, unlike RemoveFolder, does not add DoneWhenAbsent.
    return Leaves(FileAbsent(folder));
}

Plan& Plan::DeployComponent(const std::string& installRoot, int componentId, const DeploymentWork& work)
{
    Action action;
    action.kind = ActionKind::kDeployComponent;
    action.target = installRoot;
    action.number = static_cast<unsigned long>(componentId);
    // Makes one constant copy of the work. Copies of the action share it, and later changes to the
    // caller's object do not reach the plan.
    action.deployment = std::make_shared<const DeploymentWork>(work);
    action.description = "deploy component " + std::to_string(componentId);
    // Looking at the first unpack is enough because a component has at most one. The repair is
    // mentioned only together with an archive.
    if (work.unpacks.empty())
        action.description += ": no archive of its own";
    else
        action.description += ": unpack " + Quote(work.unpacks.front().archive) + " into " +
                              Quote(work.unpacks.front().folder) +
                              (work.databaseRepair ? " and repair the installed database" : "");
    return Add(std::move(action));
}

Plan& Plan::Custom(const std::string& description, std::function<bool()> run)
{
    Action action;
    action.kind = ActionKind::kCustom;
    action.description = description;
    // The function runs after the plan is built, so anything it captures by reference must live
    // until then.
    action.run = std::move(run);
    return Add(std::move(action));
}

Plan& Plan::BestEffort()
{
    if (!m_actions.empty())
        m_actions.back().vital = false;
    return *this;
}

Plan& Plan::AllBestEffort()
{
    // Reaches only the actions present now; those added later start with their default again.
    for (Action& action : m_actions)
        action.vital = false;
    return *this;
}

Plan& Plan::Leaves(const Postcondition& condition)
{
    // An action holds a single postcondition, so a second call replaces the first, including the
    // one a builder such as Delete attached itself.
    if (!m_actions.empty())
        m_actions.back().leaves = condition;
    return *this;
}

Plan& Plan::DoneWhenAbsent()
{
    // Sets the mark only; what has to be absent is told by the postcondition, so the builders here
    // set both together.
    if (!m_actions.empty())
        m_actions.back().doneWhenAbsent = true;
    return *this;
}

// 0xFFFFFFFF, the Windows value for an endless wait, becomes kChildTimeoutMs; any other number, 0
// included, is stored as given.
Plan& Plan::Within(unsigned long timeoutMs)
{
    // "No limit" is not taken: every wait of a run ends.
    if (!m_actions.empty())
        m_actions.back().timeoutMs = timeoutMs == 0xFFFFFFFFul ? kChildTimeoutMs : timeoutMs;
    return *this;
}

Plan& Plan::EndsOnCancel()
{
    if (!m_actions.empty())
        m_actions.back().endsOnCancel = true;
    return *this;
}

Plan& Plan::WatchedBy(const std::string& progressFolder, unsigned long stallMs)
{
    if (!m_actions.empty()) {
        // Folder and stall time belong together and are set in one call, so neither can be left
        // over from an earlier one.
        m_actions.back().progressFolder = progressFolder;
        m_actions.back().stallMs = stallMs;
    }
    return *this;
}

Plan& Plan::Timed(const std::string& runTimeLine)
{
    if (!m_actions.empty()) {
        m_actions.back().timing = runTimeLine;
        // The description keeps the "%d" because the seconds are not known yet; RunTimeLine fills
        // them in. A second call would replace the timing but add another suffix here.
        m_actions.back().description += ", timed: " + Quote(runTimeLine);
    }
    return *this;
}

Plan& Plan::LogsOutcome(const std::string& onSuccess, const std::string& onFailure)
{
    if (!m_actions.empty()) {
        m_actions.back().loggedOnSuccess = onSuccess;
        m_actions.back().loggedOnFailure = onFailure;
    }
    return *this;
}

Plan& Plan::OnlyIf(const Postcondition& condition)
{
    // Kept apart from `leaves`, so one action can carry a condition for starting and another for
    // its result.
    if (!m_actions.empty())
        m_actions.back().onlyIf = condition;
    return *this;
}

Plan& Plan::Saves(const std::string& original)
{
    // The fallback suits builders that set source, such as Copy, CopyTree and Move. Delete sets
    // only target, so after it the file has to be named.
    if (!m_actions.empty())
        m_actions.back().saves = original.empty() ? m_actions.back().source : original;
    return *this;
}

Plan& Plan::Saves(const std::string& what, std::function<bool()> putBack)
{
    if (!m_actions.empty()) {
        // No fallback in this form: the text is stored as given, even when empty, and the function
        // supplies the way back.
        m_actions.back().saves = what;
        m_actions.back().putBack = std::move(putBack);
    }
    return *this;
}

Plan& Plan::Restores(const std::string& what)
{
    // Falls back on target, where Saves falls back on source: a copy back writes to the place that
    // is being restored.
    if (!m_actions.empty())
        m_actions.back().restores = what.empty() ? m_actions.back().target : what;
    return *this;
}

std::string RunTimeLine(const std::string& runTimeLine, unsigned long seconds)
{
    std::string line = runTimeLine;
    // Replaces text instead of formatting, so other percent signs stay as they are. "took %d s"
    // with 42 gives "took 42 s"; only the first "%d" is filled, and a line without one comes back
    // unchanged.
    const std::string::size_type at = line.find("%d");
    if (at != std::string::npos)
        line.replace(at, 2, std::to_string(seconds));
    return line;
}

std::vector<std::string> Plan::Descriptions() const
{
    std::vector<std::string> lines;
    lines.reserve(m_actions.size());
    // The lines keep the order of the plan, one for each action, so an index here is also the
    // action's index.
    for (const Action& action : m_actions)
        lines.push_back(action.description);
    return lines;
}

} // namespace SetUp
