// Build-time generator of the skin's bitmaps: reads the bitmap table and writes one 24-bit .bmp per
// line, plus a resource script that names them as BITMAP resources.
//   bitmapgen <table> <output folder>
// Shapes are drawn with 4 x 4 supersampling, so edges are smooth on the flat dark background.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour ParseColour(const std::string& hex)
{
    unsigned long v = std::stoul(hex, nullptr, 16);
    return {double((v >> 16) & 0xFF), double((v >> 8) & 0xFF), double(v & 0xFF)};
}

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

bool InTriangle(double px, double py, double ax, double ay, double bx, double by, double cx, double cy)
{
    auto side = [](double x1, double y1, double x2, double y2, double x3, double y3) {
        return (x1 - x3) * (y2 - y3) - (x2 - x3) * (y1 - y3);
    };
    const double d1 = side(px, py, ax, ay, bx, by), d2 = side(px, py, bx, by, cx, cy),
                 d3 = side(px, py, cx, cy, ax, ay);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// A layer: which points (in pixel coordinates) it covers, and its colour.
struct Layer {
    std::function<bool(double, double)> covers;
    Colour colour;
};

class Image {
public:
    Image(int w, int h, Colour bg) : m_w(w), m_h(h), m_px(size_t(w) * h, bg) {}

    void Draw(const Layer& layer)
    {
        const int n = 4;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                int hits = 0;
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx)
                        if (layer.covers(x + (sx + 0.5) / n, y + (sy + 0.5) / n))
                            ++hits;
                if (!hits)
                    continue;
                const double a = double(hits) / (n * n);
                Colour& c = m_px[size_t(y) * m_w + x];
                c.r = c.r * (1 - a) + layer.colour.r * a;
                c.g = c.g * (1 - a) + layer.colour.g * a;
                c.b = c.b * (1 - a) + layer.colour.b * a;
            }
    }

    // Paints one whole row with a colour (no supersampling needed for horizontal bands).
    void FillRow(int y, Colour colour)
    {
        if (y >= 0 && y < m_h)
            for (int x = 0; x < m_w; ++x)
                m_px[size_t(y) * m_w + x] = colour;
    }

    bool Save(const std::string& path) const
    {
        const int row = (m_w * 3 + 3) & ~3;
        const uint32_t dataSize = uint32_t(row) * m_h, fileSize = 54 + dataSize;
        std::vector<uint8_t> out(fileSize, 0);
        auto put16 = [&](size_t at, uint16_t v) {
            out[at] = v & 0xFF;
            out[at + 1] = v >> 8;
        };
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                out[at + i] = (v >> (8 * i)) & 0xFF;
        };
        out[0] = 'B';
        out[1] = 'M';
        put32(2, fileSize);
        put32(10, 54);
        put32(14, 40);
        put32(18, uint32_t(m_w));
        put32(22, uint32_t(m_h)); // bottom-up rows
        put16(26, 1);
        put16(28, 24);
        put32(34, dataSize);
        put32(38, 2835);
        put32(42, 2835);
        for (int y = 0; y < m_h; ++y) {
            uint8_t* line = &out[54 + size_t(m_h - 1 - y) * row];
            for (int x = 0; x < m_w; ++x) {
                const Colour& c = m_px[size_t(y) * m_w + x];
                line[x * 3 + 0] = uint8_t(std::lround(c.b));
                line[x * 3 + 1] = uint8_t(std::lround(c.g));
                line[x * 3 + 2] = uint8_t(std::lround(c.r));
            }
        }
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
        return bool(f);
    }

private:
    int m_w, m_h;
    std::vector<Colour> m_px;
};

// Shapes drawn on a 40 x 40 (icons) or 24 x 24 (close button) grid, scaled to the bitmap's size.
bool DrawShape(Image& img, const std::string& shape, int w, int h, const std::vector<Colour>& colours)
{
    const double sx = w / 40.0, sy = h / 40.0;
    auto need = [&](size_t n) { return colours.size() >= n; };
    if (shape == "fill")
        return need(1);
    if (shape == "warning" && need(3)) {
        img.Draw({[=](double x, double y) {
                      return InTriangle(x / sx, y / sy, 20, 3, 2.5, 36, 37.5, 36) ||
                             SegmentDistance(x / sx, y / sy, 20, 4, 3, 35.5) < 1.2 ||
                             SegmentDistance(x / sx, y / sy, 20, 4, 37, 35.5) < 1.2;
                  },
                  colours[1]});
        img.Draw({[=](double x, double y) {
                      return SegmentDistance(x / sx, y / sy, 20, 14, 20, 25) < 2.0 ||
                             std::hypot(x / sx - 20, y / sy - 30.5) < 2.1;
                  },
                  colours[2]});
        return true;
    }
    if (shape == "question" && need(3)) {
        img.Draw({[=](double x, double y) { return std::hypot(x / sx - 20, y / sy - 20) < 18; }, colours[1]});
        img.Draw({[=](double x, double y) {
                      const double px = x / sx, py = y / sy, cx = 20, cy = 15.5, r = 5.5;
                      const double d = std::hypot(px - cx, py - cy);
                      const bool arc = std::fabs(d - r) < 1.8 && !(py > cy && px < cx);
                      const bool stem = SegmentDistance(px, py, cx, cy + r, cx, cy + r + 3) < 1.8;
                      const bool dot = std::hypot(px - cx, py - 29.5) < 2.1;
                      return arc || stem || dot;
                  },
                  colours[2]});
        return true;
    }
    if (shape == "close" && need(2)) {
        const double s = w / 24.0;
        img.Draw({[=](double x, double y) {
                      const double px = x / s, py = y / s;
                      return SegmentDistance(px, py, 7, 7, 17, 17) < 0.85 ||
                             SegmentDistance(px, py, 17, 7, 7, 17) < 0.85;
                  },
                  colours[1]});
        return true;
    }
    // Page backgrounds: a vertical gradient (colours 1 to 2) over the page and a footer band of the
    // lowest eleventh (colour 3) under a one-pixel rule (colour 4).
    if (shape == "page" && need(5)) {
        const double band = h - h / 11;
        for (int row = 0; row < int(band); ++row) {
            const double t = band > 1 ? row / (band - 1) : 0;
            Colour c{colours[1].r + (colours[2].r - colours[1].r) * t, colours[1].g + (colours[2].g - colours[1].g) * t,
                     colours[1].b + (colours[2].b - colours[1].b) * t};
            img.FillRow(row, c);
        }
        for (int row = int(band); row < h; ++row)
            img.FillRow(row, row == int(band) ? colours[4] : colours[3]);
        return true;
    }
    // Check boxes on a 24 x 24 grid: an empty rounded square (colour 1), or a filled one (colour 1)
    // with a tick (colour 2).
    auto roundedSquare = [](double px, double py, double inset, double radius) {
        const double lo = inset + radius, hi = 24 - inset - radius;
        const double cx = px < lo ? lo : (px > hi ? hi : px), cy = py < lo ? lo : (py > hi ? hi : py);
        return std::hypot(px - cx, py - cy) <= radius;
    };
    if (shape == "box" && need(2)) {
        const double s = w / 24.0;
        img.Draw({[=](double x, double y) {
                      return roundedSquare(x / s, y / s, 5, 2) && !roundedSquare(x / s, y / s, 6.3, 0.7);
                  },
                  colours[1]});
        return true;
    }
    if (shape == "boxtick" && need(3)) {
        const double s = w / 24.0;
        img.Draw({[=](double x, double y) { return roundedSquare(x / s, y / s, 5, 2); }, colours[1]});
        img.Draw({[=](double x, double y) {
                      const double px = x / s, py = y / s;
                      return SegmentDistance(px, py, 8.2, 12.3, 10.8, 14.9) < 1.0 ||
                             SegmentDistance(px, py, 10.8, 14.9, 15.9, 9.2) < 1.0;
                  },
                  colours[2]});
        return true;
    }
    // Radio buttons on a 24 x 24 grid: a ring (colour 1), with a centre dot (colour 2) when chosen.
    if ((shape == "ring" && need(2)) || (shape == "ringdot" && need(3))) {
        const double s = w / 24.0;
        img.Draw({[=](double x, double y) {
                      const double d = std::hypot(x / s - 12, y / s - 12);
                      return d <= 7 && d >= 5.7;
                  },
                  colours[1]});
        if (shape == "ringdot")
            img.Draw({[=](double x, double y) { return std::hypot(x / s - 12, y / s - 12) <= 3.6; }, colours[2]});
        return true;
    }
    // A chevron on a 24 x 24 grid pointing up or down (colour 1).
    if ((shape == "chevronup" || shape == "chevrondown") && need(2)) {
        const double s = w / 24.0;
        const double tip = shape == "chevronup" ? 9 : 15, ends = shape == "chevronup" ? 15 : 9;
        img.Draw({[=](double x, double y) {
                      const double px = x / s, py = y / s;
                      return SegmentDistance(px, py, 7, ends, 12, tip) < 0.9 ||
                             SegmentDistance(px, py, 12, tip, 17, ends) < 0.9;
                  },
                  colours[1]});
        return true;
    }
    // A framed button face (colour 1 frame on colour 2) with three dots (colour 3), any size.
    if (shape == "frame" && need(4)) {
        img.Draw({[=](double x, double y) { return x >= 0.5 && y >= 0.5 && x < w - 0.5 && y < h - 0.5; }, colours[1]});
        img.Draw({[=](double x, double y) { return x >= 1.5 && y >= 1.5 && x < w - 1.5 && y < h - 1.5; }, colours[2]});
        img.Draw({[=](double x, double y) {
                      return std::hypot(x - (w / 2.0 - 8), y - h / 2.0) < 1.8 ||
                             std::hypot(x - w / 2.0, y - h / 2.0) < 1.8 ||
                             std::hypot(x - (w / 2.0 + 8), y - h / 2.0) < 1.8;
                  },
                  colours[3]});
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: bitmapgen <table> <output folder>\n";
        return 2;
    }
    std::ifstream table(argv[1]);
    if (!table) {
        std::cerr << "bitmapgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string outDir = argv[2];
    std::ostringstream rc;
    rc << "// Made by bitmapgen from the bitmap table; do not edit.\n";
    std::string line;
    int lineNo = 0;
    while (std::getline(table, line)) {
        ++lineNo;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        int id = 0, w = 0, h = 0;
        std::string shape, hex;
        if (!(in >> id >> w >> h >> shape))
            continue;
        std::vector<Colour> colours;
        while (in >> hex)
            colours.push_back(ParseColour(hex));
        if (id <= 0 || w <= 0 || h <= 0 || w > 4096 || h > 4096 || colours.empty()) {
            std::cerr << argv[1] << ":" << lineNo << ": bad bitmap line\n";
            return 1;
        }
        Image img(w, h, colours[0]);
        if (!DrawShape(img, shape, w, h, colours)) {
            std::cerr << argv[1] << ":" << lineNo << ": unknown shape or missing colours: " << shape << "\n";
            return 1;
        }
        const std::string path = outDir + "/" + std::to_string(id) + ".bmp";
        if (!img.Save(path)) {
            std::cerr << "bitmapgen: cannot write " << path << "\n";
            return 1;
        }
        rc << id << " BITMAP \"" << path << "\"\n";
    }
    std::ofstream rcFile(outDir + "/bitmaps.rc");
    rcFile << rc.str();
    return rcFile ? 0 : 1;
}
