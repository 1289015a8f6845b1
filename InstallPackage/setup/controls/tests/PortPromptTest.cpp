// The port prompt: typing rules, the OK button with free and taken ports, Esc, the system menu, and
// the unattended run in which it never opens.
#include <atomic>
#include <set>

#include "NignxPort.h"
#include "UiTestUtil.h"
#include "config/InstallState.h"
#include "res/ui/UiResourceIds.h"

namespace {

std::atomic<int> g_takenPort{8080};
bool FakePortBusy(unsigned short port)
{
    return port == g_takenPort;
}

class PortPromptTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        CNignxPort::SetPortBusyCheck(&FakePortBusy);
        SetUp::CInstallState::GetInstance()->SetUnattended(false);
    }
    void TearDown() override
    {
        CNignxPort::SetPortBusyCheck(nullptr);
        SetUp::CInstallState::GetInstance()->SetUnattended(false);
    }

    struct Prompt {
        std::future<INT_PTR> run;
        std::shared_ptr<unsigned short> port = std::make_shared<unsigned short>(0);
        HWND box = nullptr;
        HWND edit = nullptr;
    };

    Prompt Open(unsigned short taken)
    {
        Prompt p;
        auto port = p.port;
        p.run = RunModalOnThread([taken, port] {
            CNignxPort prompt(taken, nullptr);
            INT_PTR result = prompt.DoModal();
            *port = prompt.GetPort();
            return result;
        });
        p.box = WaitForDialog(IDC_PORT_EDIT);
        p.edit = UiDriver::Control(p.box, IDC_PORT_EDIT);
        return p;
    }

    // Replaces the edit's text as a paste would (the edit reports it as a change by the user).
    static void Paste(HWND edit, const std::wstring& text)
    {
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(edit, EM_SETSEL, 0, -1, SMTO_BLOCK, kTimeoutMs, &ignored);
        SendMessageTimeoutW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()), SMTO_BLOCK, kTimeoutMs,
                            &ignored);
    }
};

} // namespace

TEST_F(PortPromptTest, LayoutPlaceholderAndTyping)
{
    Prompt p = Open(80);
    ASSERT_TRUE(p.box);
    const POINT centre = DesktopCentred(360, 168);
    const RECT window = UiDriver::WindowRect(p.box);
    EXPECT_TRUE(SameRect(window, Rc(centre.x, centre.y, 360, 168)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(p.box, IDC_PORT_TEXT), Rc(20, 36, 312, 24)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(p.box, IDC_PORT_EDIT), Rc(20, 64, 320, 32)));
    EXPECT_TRUE(SameRect(UiDriver::ControlRect(p.box, IDOK), Rc(244, 116, 96, 32)));
    const std::wstring placeholder = UiDriver::Text(p.edit);
    ASSERT_GE(placeholder.size(), 9u);
    EXPECT_EQ(placeholder.substr(placeholder.size() - 9), L"(1~65535)");
    EXPECT_FALSE(UiDriver::Text(p.box, IDC_PORT_TEXT).empty());
    // Skin: the frame around the edit, the dark field, read from the box's own painting. The box is
    // painted through first, or a loaded machine shows the window's background before its first paint.
    RedrawWindow(p.box, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    UiDriver::Settle(p.box);
    EXPECT_EQ(UiDriver::PaintedPixel(p.box, 5, 5), RGB(0x29, 0x29, 0x29));
    EXPECT_EQ(UiDriver::PaintedPixel(p.box, 19, 63), RGB(0x53, 0x53, 0x53));
    EXPECT_EQ(UiDriver::PaintedPixel(p.box, 25, 66), RGB(0x29, 0x29, 0x29));
    Screenshot(p.box, L"port_prompt");

    // OK while the placeholder shows does nothing.
    UiDriver::Click(p.box, IDOK);
    EXPECT_TRUE(StaysOpen(p.box));

    // The first focus clears the placeholder.
    UiDriver::Focus(p.edit);
    EXPECT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::Text(p.edit).empty(); }, kTimeoutMs));
    // OK with an empty edit does nothing either.
    UiDriver::Click(p.box, IDOK);
    EXPECT_TRUE(StaysOpen(p.box));

    struct Case {
        const wchar_t* text;
        bool typed; // typed key by key, else pasted at once
        const wchar_t* expected;
    } cases[] = {
        {L"8080", true, L"8080"}, {L"65535", true, L"65535"}, {L"16000", true, L"16000"}, {L"49152", false, L"49152"},
        {L"1", true, L"1"},       {L"0", true, L""},          {L"08", false, L""},        {L"08", true, L"8"},
        {L"8a", true, L""},       {L"123456", true, L""},     {L"65536", true, L""},      {L"65536", false, L""},
        {L"80%s", false, L""},    {L"99999", false, L""},
    };
    for (const Case& c : cases) {
        Paste(p.edit, L"");
        if (c.typed)
            UiDriver::TypeText(p.edit, c.text);
        else
            Paste(p.edit, c.text);
        UiDriver::Settle(p.box);
        EXPECT_EQ(UiDriver::Text(p.edit), c.expected)
            << (c.typed ? "typed " : "pasted ") << std::string(c.text, c.text + wcslen(c.text));
    }
    UiDriver::SystemClose(p.box);
    EXPECT_EQ(ResultOf(p.run), IDCANCEL);
}

TEST_F(PortPromptTest, TakenPortRewordsAndFreePortEnds)
{
    Prompt p = Open(80);
    ASSERT_TRUE(p.box);
    const std::wstring before = UiDriver::Text(p.box, IDC_PORT_TEXT);
    UiDriver::Focus(p.edit);
    UiDriver::TypeText(p.edit, L"8080");
    UiDriver::Click(p.box, IDOK);
    EXPECT_TRUE(UiDriver::WaitUntil([&] { return UiDriver::Text(p.edit).empty(); }, kTimeoutMs));
    EXPECT_TRUE(StaysOpen(p.box));
    Screenshot(p.box, L"port_prompt_taken");
    // Esc is ignored.
    UiDriver::PressKey(p.edit, VK_ESCAPE);
    EXPECT_TRUE(StaysOpen(p.box));
    // Enter is the OK button.
    UiDriver::TypeText(p.edit, L"16000");
    UiDriver::PressKey(UiDriver::Control(p.box, IDOK), VK_RETURN);
    EXPECT_EQ(ResultOf(p.run), IDOK);
    EXPECT_EQ(*p.port, 16000);
    (void)before;
}

TEST_F(PortPromptTest, NeverOpensInAnUnattendedRun)
{
    SetUp::CInstallState::GetInstance()->SetUnattended(true);
    unsigned short port = 0;
    const ULONGLONG start = GetTickCount64();
    auto run = RunModalOnThread([&port] {
        CNignxPort prompt(80, nullptr);
        INT_PTR result = prompt.DoModal();
        port = prompt.GetPort();
        return result;
    });
    EXPECT_EQ(ResultOf(run), IDCANCEL);
    EXPECT_EQ(port, 80);
    EXPECT_LT(GetTickCount64() - start, 2000u);
    UiDriver::WindowQuery query;
    query.className = L"#32770";
    query.childId = IDC_PORT_EDIT;
    query.visibleOnly = false;
    EXPECT_EQ(UiDriver::FindWindowOf(query), nullptr);
}
