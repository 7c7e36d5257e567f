// Prints what the reader finds in a DVD-Video folder, as JSON, for the
// comparison with lsdvd:  dvdinfo_dump FOLDER  (the folder that holds
// VIDEO_TS, or VIDEO_TS itself).
#include <stdio.h>
#include <string.h>

#include <string>

#include "dvdinfo/DiscInfo.h"

namespace {

// Tries the name under VIDEO_TS first and then directly in the folder, so that both forms of the
// argument work. The context is the folder's std::string, as main hands it to the DiscSource. The
// caller must close the handle; null means that neither path opened.
FILE* OpenInFolder(void* context, const char* name)
{
    const std::string& folder = *static_cast<const std::string*>(context);
    FILE* f = fopen((folder + "/VIDEO_TS/" + name).c_str(), "rb");
    return f ? f : fopen((folder + "/" + name).c_str(), "rb");
}

// The size is the position after a seek to the end. When no file opens, *bytes stays as it was;
// when the seek fails, it becomes 0 and the result is false.
bool SizeInFolder(void* context, const char* name, unsigned long long* bytes)
{
    FILE* f = OpenInFolder(context, name);
    if (!f)
        return false;
    bool sized = fseek(f, 0, SEEK_END) == 0;
    *bytes = sized ? static_cast<unsigned long long>(ftell(f)) : 0;
    fclose(f);
    return sized;
}

// Opens the file anew for each call, so no position carries over from one read to the next. A
// missing file or a failed seek gives 0 bytes, and a read across the end gives fewer than cap.
size_t ReadFromFolder(void* context, const char* name, unsigned long offset, unsigned char* out,
                      size_t cap)
{
    FILE* f = OpenInFolder(context, name);
    if (!f)
        return 0;
    size_t got = fseek(f, static_cast<long>(offset), SEEK_SET) == 0 ? fread(out, 1, cap, f) : 0;
    fclose(f);
    return got;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dvdinfo_dump FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    static DiscInfo info;
    const DiscSource source = {ReadFromFolder, SizeInFolder, &folder};
    // The returned flag can be dropped, as info.Read carries the same answer into the JSON.
    ReadDiscSource(&source, &info);
    printf("{\"read\": %s, \"titles\": [", info.Read ? "true" : "false");
    for (int t = 0; t < info.TitleCount; ++t) {
        const DiscTitle& title = info.Titles[t];
        printf("%s\n {\"set\": %d, \"known\": %s, \"chapters\": %d, \"seconds\": %d, "
               "\"ms\": %d, \"duplicate_of\": %d, \"cells\": [",
               t ? "," : "", title.TitleSet, title.Known ? "true" : "false", title.Chapters,
               title.Seconds, title.Milliseconds, title.DuplicateOf);
        for (int c = 0; c < title.CellCount; ++c)
            printf("%s[%u, %u]", c ? ", " : "", title.Cells[c].First, title.Cells[c].Last);
        printf("], \"cell_ms\": [");
        for (int c = 0; c < title.CellCount; ++c)
            printf("%s%u", c ? ", " : "", title.Cells[c].Milliseconds);
        printf("], \"cell_ids\": [");
        for (int c = 0; c < title.CellCount; ++c)
            printf("%s[%u, %u]", c ? ", " : "", title.Cells[c].VobId, title.Cells[c].CellId);
        printf("], \"chapter_cells\": [");
        // ChainChapters rather than Chapters bounds this list, as it can be the smaller. The
        // values are cell indexes from 0, while title numbers such as those in "parts" count from
        // 1.
        for (int c = 0; c < title.ChainChapters; ++c)
            printf("%s%d", c ? ", " : "", title.ChapterCells[c]);
        printf("], \"partial\": %s, \"picture\": [%d, %d, %d, %d], \"parts\": [",
               title.Partial ? "true" : "false", title.Picture.Kind, title.Picture.Read,
               title.Picture.FrameRate, title.Picture.Pictures);
        for (int p = 0; p < title.PartCount; ++p)
            printf("%s%d", p ? ", " : "", title.Parts[p]);
        printf("]}");
    }
    printf("],\n\"episodes\": [");
    for (int e = 0; e < info.EpisodeCount; ++e)
        printf("%s%d", e ? ", " : "", info.Episodes[e]);
    printf("],\n\"chapter_episodes\": {\"title\": %d, \"runs\": [", info.ChapterEpisodeTitle);
    for (int e = 0; e < info.ChapterEpisodeCount; ++e)
        printf("%s[%d, %d]", e ? ", " : "", info.ChapterEpisodes[e].FirstChapter,
               info.ChapterEpisodes[e].Chapters);
    printf("]},\n\"sets\": {");
    // The loop index can't decide the comma here, because sets that were not read are skipped: if
    // set 2 is the first one printed, s is already 1.
    bool first = true;
    for (int s = 0; s < kMaxTitleSets; ++s) {
        const DiscTitleSet& set = info.TitleSets[s];
        if (!set.Read)
            continue;
        printf("%s\n \"%d\": {\"standard\": %d, \"aspect\": %d, \"source\": %d, \"audio\": [",
               first ? "" : ",", s + 1, set.Standard, set.Aspect, set.Source);
        first = false;
        for (int i = 0; i < set.AudioCount; ++i) {
            // The language goes out unescaped. The rule in FakeDisc.cpp's ValidLanguage, empty or
            // two letters, leaves nothing that JSON would need escaped.
            printf("%s{\"language\": \"%s\", \"coding\": %d, \"channels\": %d}", i ? ", " : "",
                   set.Audio[i].Language, set.Audio[i].Coding, set.Audio[i].Channels);
        }
        printf("], \"subpictures\": [");
        for (int i = 0; i < set.SubpictureCount; ++i)
            printf("%s\"%s\"", i ? ", " : "", set.Subpictures[i].Language);
        printf("]}");
    }
    printf("}}\n");
    return 0;
}
