// Writes the install benchmark's stand-in component folders: about 300 MB in 10,000 files over the
// eight archives a first installation of the platform servers unpacks, in the proportions of the
// real components (a large database, many small web files). Each file is half pseudo-random bytes
// and half text, so that the archives compress about as much as programs and their data do. The
// content is fixed by a seed: every build makes the same archives.
//
//   install_payload_gen <output folder>      (one sub-folder per archive, named after it)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Archive {
    const char* name; // archive base name, also the folder name
    int megabytes;
    int files;
};

const Archive kArchives[] = {
    {"PostgreSQL11.8", 120, 2500},  {"SYS", 40, 1500},
    {"WebService", 40, 2500},       {"StreamingGateway", 25, 800},
    {"ThirdPluginServer", 20, 700}, {"extendeddeviceaccessserver", 20, 700},
    {"QuavServer", 20, 800},        {"TuvoAgent", 15, 500},
};

uint64_t g_state = 0x9E3779B97F4A7C15ull;
uint64_t Next()
{
    g_state ^= g_state << 13;
    g_state ^= g_state >> 7;
    g_state ^= g_state << 17;
    return g_state;
}

void WriteFile(const std::filesystem::path& path, size_t size)
{
    static const char kText[] = "service=stream port=554 timeout=30 level=info path=/data/records retries=3\n";
    std::vector<char> data(size);
    const size_t random = size / 2;
    for (size_t i = 0; i < random; i += 8) {
        const uint64_t v = Next();
        for (size_t b = 0; b < 8 && i + b < random; ++b)
            data[i + b] = static_cast<char>(v >> (8 * b));
    }
    for (size_t i = random; i < size; ++i)
        data[i] = kText[(i - random) % (sizeof(kText) - 1)];
    FILE* file = std::fopen(path.string().c_str(), "wb");
    if (!file) {
        std::perror(path.string().c_str());
        std::exit(1);
    }
    std::fwrite(data.data(), 1, data.size(), file);
    std::fclose(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: install_payload_gen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    for (const Archive& archive : kArchives) {
        const std::filesystem::path root = out / archive.name;
        std::filesystem::remove_all(root);
        const size_t average = static_cast<size_t>(archive.megabytes) * 1024 * 1024 / archive.files;
        for (int i = 0; i < archive.files; ++i) {
            const std::filesystem::path folder =
                root / ("lib" + std::to_string(i / 50)) / ("part" + std::to_string(i % 5));
            std::filesystem::create_directories(folder);
            // Sizes spread from a quarter to one and three quarters of the average.
            const size_t size = average / 4 + static_cast<size_t>(Next() % (average * 3 / 2 + 1));
            WriteFile(folder / ("file" + std::to_string(i) + ".bin"), size);
        }
    }
    return 0;
}
