// Shared by the dialog and bookmark tests: a private program folder (the dialogs look for
// Trackers/ and Bookmarks/ beside the program's file), an application object that keeps
// what the dialogs post to it, and small file helpers.
#pragma once

#include <PrivateProgramFolder.h>
#include <Settle.h>
#include <TestFiles.h>

#include <Application.h>
#include <Message.h>

#include <QByteArray>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace dialog_test {

using test_support::Flattened;
using test_support::ReadFile;
using test_support::WriteFile;

// Runs this test program again from a copy in a folder of its own, so the folders it makes
// beside its file belong to this run alone. Returns only in the copy.
inline void RunFromPrivateProgramFolder(char** argv)
{
    test_support::RunFromPrivateProgramFolder(argv, { .variable = "QUILLMERE_TEST_PROGRAM_COPY" });
}

// The folder of the running program's file.
inline std::filesystem::path ProgramFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// The message a file starts with; what is B_ERROR when it holds none.
inline BMessage MessageInFile(const std::filesystem::path& path)
{
    std::string data = ReadFile(path);
    BMessage message;
    if (message.Unflatten(data.data(), static_cast<ssize_t>(data.size())) != B_OK)
        message.what = static_cast<uint32>(B_ERROR);
    return message;
}

// The names in folder, sorted, hidden ones too.
inline std::vector<std::string> Listing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The field names of message in their order.
inline QList<QByteArray> FieldNames(const BMessage& message)
{
    QList<QByteArray> names;
    const char* name = nullptr;
    type_code type = 0;
    int32 count = 0;
    for (int32 index = 0; message.GetInfo(B_ANY_TYPE, index, &name, &type, &count) == B_OK; index++)
        names.append(QByteArray(name));
    return names;
}

} // namespace dialog_test

// The application object: keeps every message posted to it, in order.
class DialogApp final : public BApplication {
public:
    DialogApp()
        : BApplication("application/x-vnd.quillmere-dialog-test")
    {
    }

    void MessageReceived(BMessage* message) override
    {
        if (message->what == test_support::kMsgSettle) {
            BApplication::MessageReceived(message);
            return;
        }
        received.push_back(*message);
    }

    // Delivers posted messages while the test drives the event loop itself.
    void StartDelivering() { BLooper::Run(); }

    // Waits until everything posted to the application so far has arrived.
    bool Settle() { return test_support::Settle(this); }

    std::vector<BMessage> received;
};

// A QtTest main that first moves the program into a folder of its own.
#define DIALOG_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        dialog_test::RunFromPrivateProgramFolder(argv);                                            \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
