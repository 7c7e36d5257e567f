// mp4_mend_tool IN OUT [WORD START_MS...]: mends IN as the program does,
// with the chapters named WORD 1, WORD 2, ... (UTF-8) that start at those
// milliseconds, and writes the mended file to OUT (only when it mended it),
// flushed to the disk as the program does; prints "mended", "not needed" or
// "left alone". The real-VLC test and the timing use it.
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

#include "mp4/Mp4Mend.h"
#include "text/TextOps.h"

namespace {

size_t ReadFrom(void* context, Mp4Offset offset, unsigned char* out, size_t cap)
{
    FILE* f = static_cast<FILE*>(context);
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return fread(out, 1, cap, f);
}

bool WriteTo(void* context, const unsigned char* data, size_t size)
{
    return fwrite(data, 1, size, static_cast<FILE*>(context)) == size;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc == 4) {
        fprintf(stderr, "usage: %s IN OUT [WORD START_MS...]\n", argv[0]);
        return 2;
    }
    SetTextsAreUtf8(true);
    std::vector<unsigned long> starts;
    for (int i = 4; i < argc; ++i)
        starts.push_back(strtoul(argv[i], NULL, 10));
    Mp4Chapters chapters = {static_cast<int>(starts.size()), starts.data(), argc > 3 ? argv[3] : ""};
    FILE* in = fopen(argv[1], "rb");
    if (in == NULL || fseeko(in, 0, SEEK_END) != 0) {
        perror(argv[1]);
        return 2;
    }
    Mp4Offset size = static_cast<Mp4Offset>(ftello(in));
    // The cap the program puts on the moov it reads.
    const Mp4Offset kMaxMoov = 64ull << 20;
    Mp4Layout layout;
    int outcome = kMp4LeftAlone;
    std::vector<unsigned char> moov;
    Mp4Mended mended;
    if (FindMp4Moov(ReadFrom, in, size, &layout) && layout.MoovSize <= kMaxMoov) {
        moov.resize(static_cast<size_t>(layout.MoovSize) + Mp4MaxGrowth(chapters.Count));
        if (ReadMp4Bytes(ReadFrom, in, layout.MoovAt, moov.data(), static_cast<size_t>(layout.MoovSize)))
            outcome = MendMp4Moov(&layout, moov.data(), moov.size(), &chapters, ReadFrom, in, &mended);
    }
    if (outcome == kMp4Mended) {
        FILE* out = fopen(argv[2], "wb");
        std::vector<unsigned char> buffer(1 << 20);
        if (out == NULL ||
            !WriteMendedMp4(&layout, moov.data(), &mended, ReadFrom, in, WriteTo, out, buffer.data(),
                            buffer.size()) ||
            fflush(out) != 0 || fsync(fileno(out)) != 0 || fclose(out) != 0) {
            perror(argv[2]);
            return 2;
        }
    }
    fclose(in);
    puts(outcome == kMp4Mended ? "mended" : outcome == kMp4NotNeeded ? "not needed" : "left alone");
    return 0;
}
