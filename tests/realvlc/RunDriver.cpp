// scripts/run.sh's hands on Tesmora when there is no display: it chooses
// drive D:, title 2 and method 3 as a user would, waits until the window
// shows the disc read, has the window photographed, presses Convert and waits
// for VLC. Prints the output file's path; exits 1 when the run failed.
//   run_driver MARKS   (MARKS: a folder where "shot" asks for the photograph
//                       and "shot.done" says it is taken)
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "E2eKit.h"

using namespace e2e;

namespace {

const int kDriveD = 1, kTitle2 = 3, kMethod3 = 2;
const int kStatus = 108, kConvert = 6;
const DWORD kDiscReadMs = 4000;
const DWORD kShotMs = 30000;
const DWORD kRunMs = 600000;
const char kOutput[] = "Tesmora-Transcoded.mp4";

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void Mark(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f)
        fclose(f);
}

int Fail(App& app, const char* what)
{
    printf("run: %s\n", what);
    Kill(app);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        printf("usage: run_driver MARKS\n");
        return 2;
    }
    const std::string marks = argv[1];
    const std::string output = DesktopFile(kOutput);
    DeleteFileA(output.c_str());

    App app = Start();
    if (!app.Window)
        return Fail(app, "the window did not appear");
    Choose(app, 101, kDriveD);
    Choose(app, 103, kTitle2);
    Choose(app, 106, kMethod3);
    // Once the program reads discs, the status line names the disc in D:.
    if (!WaitUntil([&] { return Text(Item(app, kStatus)).compare(0, 7, "DVD in ") == 0; },
                   kDiscReadMs))
        printf("run: note: the status line shows no disc read (\"%s\"); photographed as it is\n",
               Text(Item(app, kStatus)).c_str());
    Mark(marks + "\\shot");
    if (!WaitUntil([&] { return Exists(marks + "\\shot.done"); }, kShotMs))
        printf("run: note: no screenshot was taken\n");

    ClickAsync(app, kConvert);
    if (!WaitUntil([&] { return !Enabled(app, IDOK); }))
        return Fail(app, "Convert started nothing");
    WaitUntil([&] { return Enabled(app, IDOK) || FindBox(app) != NULL; }, kRunMs);
    Sync(app);
    if (HWND box = FindBox(app)) {
        char caption[256] = "";
        GetWindowTextA(box, caption, sizeof caption);
        printf("run: Tesmora says \"%s\":\n%s\n", caption, BoxText(box).c_str());
        return Fail(app, "the conversion failed");
    }
    if (!Enabled(app, IDOK))
        return Fail(app, "VLC did not end in time");
    printf("Tesmora's status line: %s\n", Text(Item(app, kStatus)).c_str());
    printf("output: %s\n", output.c_str());
    CloseAndConfirm(app);
    return 0;
}
