// Paints the two sprite scenes' pictures and their palettes:
//   nocturna.spr / nocturna.pal  160 x 200, a night sky: a cratered moon, a
//                                ringed planet, two banks of cloud and stars
//                                over a dithered sky with a faint nebula
//   zandrel0.spr / zandrel.pal    80 x 100, a woven lattice of gold tubes with
//                                emerald beads; the holes are transparent
//                                (pixel 0) and the colours lie in entries 2..63
// Both pictures tile seamlessly: every form is measured with wrap-around
// distances and every noise lattice repeats with the picture.
//
// The painting is deterministic and uses only + - * / and sqrt on doubles and
// integer hashing, which IEEE arithmetic gives identically everywhere, so the
// files come out byte for byte the same on every build.
//
// Usage: paint_pictures OUTPUT_DIR
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/source_file.hpp"

namespace {

struct Colour {
  int red, green, blue;  // DAC components 0..63
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row by row
  std::array<Colour, 256> palette{};
  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

// --- numbers -----------------------------------------------------------------

double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
double smoothstep(double e0, double e1, double v) {
  const double t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
double mix(double a, double b, double t) { return a + (b - a) * t; }
double power(double base, int exponent) {
  double result = 1;
  for (int i = 0; i < exponent; ++i) result *= base;
  return result;
}

uint32_t hash(int x, int y, uint32_t seed) {
  uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}
double unit_hash(int x, int y, uint32_t seed) { return (hash(x, y, seed) & 0xFFFFFF) / 16777216.0; }

int wrap(int value, int period) { return ((value % period) + period) % period; }
// Signed distance from `centre` to `value` on a circle of length `period`.
double wrap_delta(double value, double centre, double period) {
  double d = value - centre;
  d -= period * std::floor(d / period + 0.5);
  return d;
}

// Value noise on a lattice of cells x cells cells that repeats with the picture.
double lattice_noise(double x, double y, int cells_x, int cells_y, int width, int height, uint32_t seed) {
  const double u = x * cells_x / width, v = y * cells_y / height;
  const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
  const double fu = u - i, fv = v - j;
  const double su = fu * fu * (3 - 2 * fu), sv = fv * fv * (3 - 2 * fv);
  auto corner = [&](int a, int b) { return unit_hash(wrap(a, cells_x), wrap(b, cells_y), seed); };
  return mix(mix(corner(i, j), corner(i + 1, j), su), mix(corner(i, j + 1), corner(i + 1, j + 1), su), sv);
}

// Four octaves of lattice noise, 0..1.
double fractal_noise(double x, double y, int cells_x, int cells_y, int width, int height, uint32_t seed) {
  double sum = 0, weight = 0, amplitude = 1;
  for (int octave = 0; octave < 4; ++octave) {
    sum += amplitude * lattice_noise(x, y, cells_x << octave, cells_y << octave, width, height, seed + octave);
    weight += amplitude;
    amplitude *= 0.5;
  }
  return sum / weight;
}

// 4x4 ordered-dither threshold in 0..1; it repeats every 4 pixels, so it tiles.
double bayer(int x, int y) {
  static const int matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (matrix[y & 3][x & 3] + 0.5) / 16.0;
}

// A run of palette entries and the shade 0..1 of a pixel in it.
struct Ramp {
  int first, count;
  uint8_t pick(double shade, int x, int y) const {
    const double position = clamp01(shade) * (count - 1) + bayer(x, y) - 0.5;
    return static_cast<uint8_t>(first + std::clamp(static_cast<int>(std::floor(position + 0.5)), 0, count - 1));
  }
};

// Fills a ramp's entries by linear steps through key colours.
void paint_ramp(Picture& picture, const Ramp& ramp, const std::vector<Colour>& keys) {
  for (int i = 0; i < ramp.count; ++i) {
    const double t = ramp.count == 1 ? 0 : static_cast<double>(i) / (ramp.count - 1) * (keys.size() - 1);
    const size_t k = std::min(static_cast<size_t>(t), keys.size() - 2);
    const double f = t - k;
    const Colour& a = keys[k];
    const Colour& b = keys[k + 1];
    picture.palette[static_cast<size_t>(ramp.first + i)] = {
        static_cast<int>(std::floor(mix(a.red, b.red, f) + 0.5)),
        static_cast<int>(std::floor(mix(a.green, b.green, f) + 0.5)),
        static_cast<int>(std::floor(mix(a.blue, b.blue, f) + 0.5))};
  }
}

struct Vector {
  double x, y, z;
};
Vector normalised(Vector v) {
  const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / length, v.y / length, v.z / length};
}
double dot(Vector a, Vector b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Diffuse plus a specular highlight for a surface normal, light from the upper left.
double lit(Vector normal, Vector light, double ambient, double shine, int hardness) {
  const double diffuse = std::max(0.0, dot(normal, light));
  const Vector half = normalised({light.x, light.y, light.z + 1});
  const double specular = power(std::max(0.0, dot(normal, half)), hardness);
  return ambient + (1 - ambient) * diffuse + shine * specular;
}

// --- nocturna ------------------------------------------------------------------

constexpr Ramp kSky{0, 32}, kNebula{32, 32}, kMoon{64, 64}, kPlanet{128, 32}, kRing{160, 32}, kCloud{192, 32},
    kStar{224, 32};

Picture paint_nocturna() {
  Picture p;
  p.width = 160;
  p.height = 200;
  p.pixels.assign(160 * 200, 0);
  paint_ramp(p, kSky, {{0, 0, 5}, {3, 3, 13}, {8, 6, 21}, {15, 10, 30}});
  paint_ramp(p, kNebula, {{4, 4, 15}, {8, 9, 24}, {12, 18, 32}, {22, 32, 44}, {40, 50, 56}});
  paint_ramp(p, kMoon, {{4, 5, 14}, {10, 12, 22}, {26, 26, 30}, {46, 44, 36}, {58, 56, 44}, {63, 63, 56}});
  paint_ramp(p, kPlanet, {{4, 2, 10}, {22, 6, 14}, {44, 18, 14}, {58, 38, 22}, {63, 56, 40}});
  paint_ramp(p, kRing, {{6, 6, 14}, {22, 20, 26}, {40, 36, 34}, {56, 52, 46}});
  paint_ramp(p, kCloud, {{2, 2, 9}, {7, 6, 17}, {16, 13, 28}, {30, 26, 40}, {50, 46, 54}});
  paint_ramp(p, kStar, {{8, 8, 22}, {24, 28, 46}, {46, 50, 62}, {63, 63, 63}});

  const double moon_x = 52, moon_y = 64, moon_radius = 31;
  const double planet_x = 118, planet_y = 150, planet_radius = 13;
  const Vector moon_light = normalised({-0.85, -0.35, 0.45});
  const Vector planet_light = normalised({-0.6, -0.5, 0.65});
  struct Crater {
    double x, y, r;
  };
  const Crater craters[] = {{-12, -14, 6}, {-18, 4, 4.5}, {-6, 12, 7}, {-20, -4, 2.5},
                            {-9, -2, 3},   {-24, 10, 3},  {2, -20, 4}, {-14, 20, 3.5}};

  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Sky: dark, slightly lighter in soft patches, with a halo round the moon.
      const double mdx = wrap_delta(x + 0.5, moon_x, p.width), mdy = wrap_delta(y + 0.5, moon_y, p.height);
      const double moon_distance = std::sqrt(mdx * mdx + mdy * mdy);
      const double halo = 1.0 / (1.0 + power(std::max(0.0, moon_distance - moon_radius) / 14.0, 2));
      const double haze = fractal_noise(x, y, 4, 5, p.width, p.height, 11);
      double sky = 0.12 + 0.35 * smoothstep(0.35, 0.75, haze) + 0.5 * halo;
      uint8_t colour = kSky.pick(sky, x, y);

      // Nebula: a teal veil where a second noise field runs high.
      const double veil = fractal_noise(x, y, 2, 3, p.width, p.height, 23);
      const double density = smoothstep(0.5, 0.75, veil) * (0.5 + 0.5 * haze);
      if (density > 0.08) colour = kNebula.pick(density * 0.75 + 0.2 * halo, x, y);

      // Stars: a scattering of points, a few bright ones with glints.
      for (int cell_y = -1; cell_y <= 1; ++cell_y)
        for (int cell_x = -1; cell_x <= 1; ++cell_x) {
          const int cx = wrap(x / 10 + cell_x, 16), cy = wrap(y / 10 + cell_y, 20);
          const double chance = unit_hash(cx, cy, 5);
          if (chance > 0.55) continue;
          const double sx = cx * 10 + 1 + unit_hash(cx, cy, 6) * 8, sy = cy * 10 + 1 + unit_hash(cx, cy, 7) * 8;
          const double dx = wrap_delta(x + 0.5, sx, p.width), dy = wrap_delta(y + 0.5, sy, p.height);
          const double brightness = chance < 0.08 ? 1.0 : 0.35 + 0.5 * unit_hash(cx, cy, 8);
          const double core = brightness / (1.0 + (dx * dx + dy * dy) * 2.5);
          const double glint =
              chance < 0.08 ? brightness * 0.8 / (1.0 + std::abs(dx * dy) * 6 + (dx * dx + dy * dy) * 0.18) : 0;
          const double light = std::max(core, glint);
          if (light > 0.16 && moon_distance > moon_radius + 1) colour = kStar.pick(light, x, y);
        }

      // The moon: a sphere lit from the upper left, with craters and a faint
      // glow on its dark side; its rim is dithered into the sky.
      double coverage = 0;
      for (int s = 0; s < 4; ++s) {
        const double sx = mdx - 0.5 + ((s & 1) + 0.5) / 2, sy = mdy - 0.5 + ((s >> 1) + 0.5) / 2;
        if (sx * sx + sy * sy < moon_radius * moon_radius) coverage += 0.25;
      }
      if (coverage > 0 && coverage >= bayer(x, y)) {
        const double nx = mdx / moon_radius, ny = mdy / moon_radius;
        const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
        double shade = lit({nx, ny, nz}, moon_light, 0.0, 0.15, 12);
        double relief = 0;
        for (const Crater& c : craters) {
          const double cx = mdx - c.x, cy = mdy - c.y, d = std::sqrt(cx * cx + cy * cy) / c.r;
          if (d < 1)
            relief -= 0.28 * (1 - d * d) * (cx * moon_light.x + cy * moon_light.y < 0 ? 0.4 : 1.0);
          else if (d < 1.35)
            relief += 0.12 * (1.35 - d) / 0.35;
        }
        const double mottling = fractal_noise(x, y, 8, 10, p.width, p.height, 31) - 0.5;
        shade = shade * (1 + relief + 0.35 * mottling);
        colour = kMoon.pick(0.10 + 0.06 * nz + 0.84 * clamp01(shade), x, y);
      }

      // The ringed planet: banded sphere, ring behind its top and in front of its bottom.
      const double pdx = wrap_delta(x + 0.5, planet_x, p.width), pdy = wrap_delta(y + 0.5, planet_y, p.height);
      const double tilt_x = pdx * 0.94 + pdy * 0.34, tilt_y = -pdx * 0.34 + pdy * 0.94;
      const double ring = (tilt_x / 25) * (tilt_x / 25) + (tilt_y / 6.5) * (tilt_y / 6.5);
      const bool in_ring = ring > 0.55 && ring < 1.0 && !(ring > 0.72 && ring < 0.78);
      const bool on_planet = pdx * pdx + pdy * pdy < planet_radius * planet_radius;
      auto ring_colour = [&] {
        const double band = 0.55 + 0.45 * smoothstep(0.55, 0.9, ring) * (1 - smoothstep(0.9, 1.0, ring));
        const double shadowed =
            on_planet || tilt_y < 0 ? 1.0 : (pdx * pdx + pdy * pdy < 15 * 15 && pdx > 0 ? 0.45 : 1.0);
        return kRing.pick(band * shadowed * (0.6 + 0.4 * clamp01(0.5 - tilt_x / 50)), x, y);
      };
      if (in_ring && tilt_y < 0) colour = ring_colour();
      if (on_planet) {
        const double nx = pdx / planet_radius, ny = pdy / planet_radius;
        const double nz = std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny));
        const double latitude = tilt_y / planet_radius;
        const double stripes = 0.82 + 0.18 * std::abs(2 * (latitude * 3.2 - std::floor(latitude * 3.2)) - 1);
        colour = kPlanet.pick(lit({nx, ny, nz}, planet_light, 0.05, 0.25, 10) * stripes, x, y);
      }
      if (in_ring && tilt_y >= 0) colour = ring_colour();

      // Two banks of cloud drifting across the sky, lit from above by the moon:
      // bright where the cloud's top edge lies, darker towards its belly.
      auto cloud_at = [&](double cy) {
        double best = -1;
        for (double centre : {98.0, 186.0}) {
          const double off = wrap_delta(cy, centre, p.height);
          const double field = fractal_noise(x, cy * 2.0, 8, 4, p.width, p.height * 2.0, 41);
          const double bank = 1 - smoothstep(0, 14, std::abs(off));
          if (bank > 0) best = std::max(best, field * 1.3 + 0.5 * bank - 1.12);
        }
        return best;
      };
      const double cloud = cloud_at(y + 0.5);
      if (cloud > 0) {
        const double above = cloud_at(y - 1.5);
        const double rim = above <= 0 ? 1.0 : clamp01((cloud - above) * 6);
        colour = kCloud.pick(0.12 + 1.2 * cloud + 0.4 * rim + 0.3 * halo, x, y);
      }
      p.at(x, y) = colour;
    }
  }
  return p;
}

// --- zandrel -----------------------------------------------------------------

constexpr Ramp kGold{2, 44}, kEmerald{46, 18};
constexpr uint8_t kTransparent = 0;
constexpr uint8_t kOutline = 2;

Picture paint_zandrel() {
  Picture p;
  p.width = 80;
  p.height = 100;
  p.pixels.assign(80 * 100, kTransparent);
  paint_ramp(p, kGold, {{6, 2, 0}, {18, 8, 2}, {34, 20, 4}, {48, 34, 10}, {58, 48, 20}, {63, 62, 44}});
  paint_ramp(p, kEmerald, {{0, 6, 6}, {2, 20, 14}, {10, 40, 26}, {34, 58, 44}, {58, 63, 58}});

  const Vector light = normalised({-0.55, -0.65, 0.6});
  const double half_width = 7.5;
  const double columns[2] = {20, 60}, rows[2] = {25, 75};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // The nearest vertical and horizontal tube, and which lies on top here:
      // the tubes weave over and under at alternate crossings.
      int column = 0, row = 0;
      double dx = wrap_delta(px, columns[0], p.width), dy = wrap_delta(py, rows[0], p.height);
      const double dx1 = wrap_delta(px, columns[1], p.width), dy1 = wrap_delta(py, rows[1], p.height);
      if (std::abs(dx1) < std::abs(dx)) dx = dx1, column = 1;
      if (std::abs(dy1) < std::abs(dy)) dy = dy1, row = 1;
      const bool vertical_on_top = (column + row) % 2 == 0;
      const bool in_vertical = std::abs(dx) < half_width, in_horizontal = std::abs(dy) < half_width;

      // Beads sit in the middle of two of the four holes.
      const double bx = wrap_delta(px, 40, p.width), by = wrap_delta(py, 50, p.height);
      const double bx2 = wrap_delta(px, 0, p.width), by2 = wrap_delta(py, 0, p.height);
      const double bead_dx = bx * bx + by * by < bx2 * bx2 + by2 * by2 ? bx : bx2;
      const double bead_dy = bx * bx + by * by < bx2 * bx2 + by2 * by2 ? by : by2;
      const double bead = std::sqrt(bead_dx * bead_dx + bead_dy * bead_dy);
      if (bead < 9.5) {
        if (bead > 8.5) {
          p.at(x, y) = kOutline;
        } else {
          const double nx = bead_dx / 8.5, ny = bead_dy / 8.5;
          const Vector normal{nx, ny, std::sqrt(std::max(0.0, 1 - nx * nx - ny * ny))};
          p.at(x, y) = kEmerald.pick(lit(normal, light, 0.08, 0.9, 20), x, y);
        }
        continue;
      }
      if (!in_vertical && !in_horizontal) continue;

      // The tube drawn here, its cross-section coordinate and, for the lower
      // tube at a crossing, how deep it lies in the upper one's shadow.
      const bool vertical = in_vertical && (!in_horizontal || vertical_on_top);
      const double across = vertical ? dx : dy;
      const double along_other = vertical ? dy : dx;  // distance to the crossing tube's axis
      const double edge = half_width - std::abs(across);
      if (edge < 1.0) {
        p.at(x, y) = kOutline;
        continue;
      }
      // Where the upper tube passes, the lower one has a dark outline too.
      if (in_vertical && in_horizontal && std::abs(along_other) > half_width - 1.0 &&
          std::abs(along_other) < half_width) {
        p.at(x, y) = kOutline;
        continue;
      }
      const double n = across / (half_width - 0.5);
      const Vector normal = vertical ? Vector{n, 0, std::sqrt(std::max(0.0, 1 - n * n))}
                                     : Vector{0, n, std::sqrt(std::max(0.0, 1 - n * n))};
      double shade = lit(normal, light, 0.12, 0.7, 16);
      // The lower tube darkens in the shadow of the upper one next to a crossing.
      const double from_other_axis = std::abs(along_other);
      const bool is_lower = vertical ? !vertical_on_top : vertical_on_top;
      if (is_lower && from_other_axis < half_width + 5)
        shade *= 0.45 + 0.55 * smoothstep(half_width, half_width + 5, from_other_axis);
      p.at(x, y) = kGold.pick(shade * 0.92, x, y);
    }
  }
  return p;
}

// --- files -------------------------------------------------------------------

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (vrk::tools::write_bytes(path, bytes)) return true;
  std::fprintf(stderr, "paint_pictures: cannot write %s\n", path.c_str());
  return false;
}

// Checks the limits of the formats and of the scenes, then writes both files.
bool write_picture(const std::string& directory, const Picture& p, const std::string& sprite,
                   const std::string& palette, int last_column, int last_row, int first_colour, int last_colour) {
  if (p.width > last_column || p.height > last_row || p.width * p.height > 32765) {
    std::fprintf(stderr, "paint_pictures: %s: %d x %d does not fit its scene (%d x %d, at most 32765 pixels)\n",
                 sprite.c_str(), p.width, p.height, last_column, last_row);
    return false;
  }
  std::vector<uint8_t> bytes{static_cast<uint8_t>(p.width), static_cast<uint8_t>(p.height)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const int pixel = p.pixels[static_cast<size_t>(y * p.width + x)];
      if (pixel > 1 && (pixel < first_colour || pixel > last_colour)) {
        std::fprintf(stderr, "paint_pictures: %s: pixel (%d, %d) is colour %d, outside %d..%d\n", sprite.c_str(), x + 1,
                     y + 1, pixel, first_colour, last_colour);
        return false;
      }
      bytes.push_back(static_cast<uint8_t>(pixel));
    }
  std::vector<uint8_t> colours;
  for (const Colour& c : p.palette)
    for (int component : {c.red, c.green, c.blue}) {
      if (component < 0 || component > 63) {
        std::fprintf(stderr, "paint_pictures: %s: component %d outside 0..63\n", palette.c_str(), component);
        return false;
      }
      colours.push_back(static_cast<uint8_t>(component));
    }
  return write_file(directory + "/" + sprite, bytes) && write_file(directory + "/" + palette, colours);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: paint_pictures OUTPUT_DIR\n");
    return 2;
  }
  const std::string out = argv[1];
  bool ok = write_picture(out, paint_nocturna(), "nocturna.spr", "nocturna.pal", 160, 200, 0, 255);
  ok = write_picture(out, paint_zandrel(), "zandrel0.spr", "zandrel.pal", 80, 100, 2, 63) && ok;
  return ok ? 0 : 1;
}
