// mp4_mend_tool IN OUT: mends IN as the program does and writes the mended
// file to OUT (only when it mended it), flushed to the disk as the program
// does; prints "mended", "not needed" or "left alone". The real-VLC test and
// the timing use it.
#include <stdio.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>

#include "mp4/Mp4Mend.h"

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
    if (argc != 3) {
        fprintf(stderr, "usage: %s IN OUT\n", argv[0]);
        return 2;
    }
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
    size_t mended = 0;
    if (FindMp4Moov(ReadFrom, in, size, &layout) && layout.MoovSize <= kMaxMoov) {
        moov.resize(static_cast<size_t>(layout.MoovSize) + kMp4MaxGrowth);
        if (ReadMp4Bytes(ReadFrom, in, layout.MoovAt, moov.data(), static_cast<size_t>(layout.MoovSize)))
            outcome = MendMp4Moov(&layout, moov.data(), moov.size(), ReadFrom, in, &mended);
    }
    if (outcome == kMp4Mended) {
        FILE* out = fopen(argv[2], "wb");
        std::vector<unsigned char> buffer(1 << 20);
        if (out == NULL ||
            !WriteMendedMp4(&layout, moov.data(), mended, ReadFrom, in, WriteTo, out, buffer.data(),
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
