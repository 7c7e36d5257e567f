/*
 * Builds the sentences the user reads before, during and after a conversion, in English or German.
 * Each composer starts its text with CopyText into the caller's buffer and then appends piece by
 * piece, passing the same cap along, so the order of the calls is the order of the words. The
 * wording is chosen per fragment, which lets the two languages share the branches on counts and
 * paths. Nothing is kept between calls and nothing is displayed here.
 */
#include "plan/Reports.h"

#include <string.h>

#include "text/TextOps.h"
#include "vlccmd/RunStatus.h"

namespace {

const char* Say(bool german, const char* english, const char* deutsch)
{
    return BuiltInText(german ? deutsch : english);
}

}  // namespace

void ComposeConvertStatus(bool german, int item, int count, int percent, char* out, size_t cap)
{
    // Both conditions must hold for the numbered form: item is -1 when none is known, and a single
    // output needs no number. Item 1 of count 4 gives "Converting 2 of 4 . . .".
    if (item >= 0 && count > 1) {
        // The appends below continue whatever text the buffer holds, so it has to be emptied
        // first.
        CopyText(out, cap, "");
        AppendFormattedInt(out, cap, Say(german, "Converting %i", "Am Konvertieren %i"), item + 1);
        AppendFormattedInt(out, cap, Say(german, " of %i . . .", " von %i . . ."), count);
    } else {
        CopyText(out, cap, Say(german, "Converting . . .", "Am Konvertieren . . ."));
    }
    if (percent != kNoPercent)
        AppendFormattedInt(out, cap, " %i %", percent);
    AppendText(out, cap,
               Say(german, "    [wait or interrupt VLC to stop]", "    [Warten oder VLC beenden]"));
}

void ComposeMendStatus(bool german, int index, int count, char* out, size_t cap)
{
    CopyText(out, cap,
             Say(german, "Completing the MP4's index . . .", "Index der MP4-Datei wird erg\xE4nzt . . ."));
    // The count is added in two calls because each formats one number; index 1 of count 4 gives "
    // (2 of 4)".
    if (count > 1) {
        AppendFormattedInt(out, cap, Say(german, " (%i of ", " (%i von "), index + 1);
        AppendFormattedInt(out, cap, "%i)", count);
    }
}

void ComposeWrittenStatus(bool german, const char* path, bool onDesktop, int files,
                          unsigned long long bytes, char* out, size_t cap)
{
    char folder[kPathTextCap];
    FolderOfPath(path, folder, sizeof folder);
    const size_t folderLength = strlen(folder);
    const char* name = path;
    // Skips the folder and the one separator after it: for "C:\Out\a.mp4" with the folder
    // "C:\Out", 6 + 1 characters are passed and "a.mp4" remains. If the folder is as long as the
    // path, the whole path stays the name.
    if (folderLength < strlen(name))
        name += folderLength + 1;
    char size[kSizeTextCap];
    FormatByteSize(bytes, german, size, sizeof size);
    CopyText(out, cap, Say(german, "Written: ", "Geschrieben: "));
    if (files > 1)
        AppendFormattedInt(out, cap, Say(german, "%i files", "%i Dateien"), files);
    else
        AppendText(out, cap, onDesktop ? name : path);
    AppendText(out, cap, " (");
    AppendText(out, cap, size);
    AppendText(out, cap, ")");
    if (onDesktop) {
        // A single file elsewhere needs neither ending, since its whole path was written above.
        AppendText(out, cap, Say(german, " on the desktop", " auf dem Desktop"));
    } else if (files > 1) {
        AppendText(out, cap, " in ");
        AppendText(out, cap, folder);
    }
}

void ComposeOverwriteQuestion(bool german, int existing, int count, const char* first, char* out,
                              size_t cap)
{
    CopyText(out, cap, "");
    if (existing > 1) {
        AppendFormattedInt(out, cap, Say(german, "%i of the ", "%i der "), existing);
        AppendFormattedInt(out, cap,
                           Say(german, "%i files already exist, the first:\r\n\r\n",
                               "%i Dateien existieren bereits, die erste:\r\n\r\n"),
                           count);
    }
    // With one existing file the path itself opens the sentence that the last append finishes, and
    // count goes unused.
    AppendText(out, cap, first);
    AppendText(out, cap, "\r\n\r\n");
    // The German literal is split after \xDC because a hex escape takes in every hex digit that
    // follows, and the "be" of the word would count as such.
    AppendText(out, cap, existing > 1 ? Say(german, "Overwrite them?", "\xDC" "berschreiben?")
                                      : Say(german, "already exists. Overwrite?",
                                            "existiert bereits. \xDC" "berschreiben?"));
}

void ComposeNoSuchTitle(bool german, const Plan& plan, int titleInt, char* out, size_t cap)
{
    // Without a disc the text speaks of 0 titles.
    const int titles = plan.Disc != NULL ? plan.Disc->TitleCount : 0;
    CopyText(out, cap, Say(german, "The DVD in ", "Die DVD in "));
    AppendText(out, cap, plan.Drive);
    AppendText(out, cap, Say(german, " has", " hat"));
    AppendFormattedInt(out, cap, " %i", titles);
    // Only English has a separate singular; "Titel" serves for both.
    AppendText(out, cap, Say(german, titles == 1 ? " title" : " titles", " Titel"));
    // titleInt is an index into the Title list, whose numbers begin at -1, so index 10 stands for
    // title 9.
    AppendFormattedInt(out, cap,
                       Say(german, "; there is no title %i.", "; einen Titel %i gibt es nicht."),
                       titleInt - 1);
}

void ComposeNoOutputText(bool german, const char* missing, int moreMissing, int count,
                         bool episodes, const char* missingFolder, char* out, size_t cap)
{
    CopyText(out, cap, missing);
    // This line follows missing directly, so missing has to end with a line break of its own.
    if (moreMissing > 0)
        AppendFormattedInt(out, cap, Say(german, "... and %i more\r\n", "... und %i weitere\r\n"),
                           moreMissing);
    AppendText(out, cap, "\r\n");
    // In parts that both texts, of one file or of several, share.
    AppendText(out, cap,
               Say(german, "VLC has ended, but wrote no usable file", "VLC wurde beendet, hat aber"));
    if (count > 1)
        AppendText(out, cap, episodes ? Say(german, " for these episodes", " f\xFCr diese Folgen")
                                      : Say(german, " for these titles", " f\xFCr diese Titel"));
    // German puts the rest of the predicate last, after the optional "für diese Folgen" or "für
    // diese Titel", so it cannot be part of the opening fragment as in English.
    if (german)
        AppendText(out, cap, " keine brauchbare Datei geschrieben");
    AppendText(out, cap,
               count > 1 ? Say(german, "; the other files stay.", "; die anderen Dateien bleiben.")
                         : ".");
    AppendText(out, cap,
               Say(german, " Check the source (disc, title or file) and the Parameters.",
                   " Bitte die Quelle (Disc, Titel oder Datei) und die Parameter pr\xFC" "fen."));
    // An empty missingFolder means there is nothing to report; it must not be NULL, as its first
    // character is read.
    if (missingFolder[0] != '\0') {
        AppendText(out, cap, "\r\n\r\n");
        AppendText(out, cap, Say(german, "The folder does not exist: ", "Der Ordner existiert nicht: "));
        AppendText(out, cap, missingFolder);
    }
}

void ComposePathTooLong(bool german, const char* path, char* out, size_t cap)
{
    // The limit is spelled out in both languages, so a change to it has to be made in each text by
    // hand.
    CopyText(out, cap,
             Say(german, "The output file's path is longer than the 1,024 bytes Tesmora can hand VLC:",
                 "Der Pfad der Ausgabedatei ist l\xE4nger als die 1.024 Byte, die Tesmora VLC "
                 "\xFC" "bergeben kann:"));
    AppendText(out, cap, "\r\n\r\n");
    AppendText(out, cap, path);
    AppendText(out, cap, "\r\n\r\n");
    AppendText(out, cap,
               Say(german,
                   "VLC was not started. Move your desktop to a folder with a shorter path, or edit "
                   "the destination in the Parameters text.",
                   "VLC wurde nicht gestartet. Bitte den Desktop in einen Ordner mit k\xFCrzerem Pfad "
                   "verschieben oder das Ziel im Parameter-Text \xE4ndern."));
}
