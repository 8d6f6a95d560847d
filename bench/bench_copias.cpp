// The copies, the archive, its restore and the mending, timed against their
// floor: the same bytes copied with copy_file_range into a new file and
// synced. Each figure is the median of its samples (steady clock); whatever
// puts the folder back between samples is untimed. bdatos runs as the built
// command; the program's copy before its first change of the day runs as
// the program does it (dos::keep_copy, then the change through BDatos).
//
// Usage: bench_copias DIR [--quick]   DIR on disk, emptied and removed after
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bdatos/bdatos.h"
#include "dos/copias.h"
#include "ejecuta.h"
#include "libros/construye.h"
#include "libros/formato_fichero.h"
#include "libros/libros.h"

namespace {

namespace fs = std::filesystem;
using bench::Run;

void Must(bool ok, const std::string& what) {
  if (ok) return;
  std::fprintf(stderr, "bench_copias: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The median of `n` samples of `timed`, `untimed` run before each.
double Time(int n, const std::function<void()>& untimed, const std::function<void()>& timed) {
  std::vector<double> v;
  for (int i = 0; i < n; ++i) {
    untimed();
    const auto t0 = std::chrono::steady_clock::now();
    timed();
    v.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return Median(v);
}

void Write(const std::string& path, const std::vector<uint8_t>& b) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Must(fd >= 0, "create " + path);
  size_t done = 0;
  while (done < b.size()) {
    const ssize_t k = ::write(fd, b.data() + done, b.size() - done);
    Must(k > 0, "write " + path);
    done += static_cast<size_t>(k);
  }
  Must(::fsync(fd) == 0 && ::close(fd) == 0, "sync " + path);
}

// Pseudo-random record bytes, fixed seed: they compress as real books'
// texts and numbers do not, so the archive's figures are the worst case.
std::vector<uint8_t> Libro(int32_t size, int32_t n) {
  uint32_t x = 2463534242u;
  return libro::Construye(size, n, 0, [&](int32_t, uint8_t* p) {
    for (int32_t i = 0; i < size; ++i) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      p[i] = static_cast<uint8_t>(i % 4 == 0 ? x : 'a' + x % 26);
    }
  });
}

// The floor: the files' bytes copied with copy_file_range into one new
// file, synced, and its name synced.
void Suelo(const std::vector<std::string>& de, const std::string& a) {
  const int out = ::open(a.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  Must(out >= 0, "create " + a);
  for (const std::string& f : de) {
    const int in = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
    Must(in >= 0, "open " + f);
    struct stat st;
    Must(::fstat(in, &st) == 0, "stat " + f);
    for (off_t left = st.st_size; left > 0;) {
      const ssize_t k = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
      Must(k > 0, "copy_file_range " + f);
      left -= k;
    }
    ::close(in);
  }
  Must(::fsync(out) == 0 && ::close(out) == 0, "sync " + a);
  const int d = ::open(fs::path(a).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Must(d >= 0 && ::fsync(d) == 0 && ::close(d) == 0, "sync the folder of " + a);
}

std::vector<std::string> Libros(const std::string& carpeta) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(carpeta))
    if (e.is_regular_file()) v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

struct Fila {
  std::string que;
  double t, suelo;
};
std::vector<Fila> filas;

void Dice(const std::string& que, double t, double suelo) {
  filas.push_back({que, t, suelo});
  std::fprintf(stderr, "%-58s %9.4f s  floor %8.4f s  %5.2fx\n", que.c_str(), t, suelo, t / suelo);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_copias DIR [--quick]\n");
    return 2;
  }
  const bool quick = argc > 2 && std::strcmp(argv[2], "--quick") == 0;
  const std::string dir = fs::absolute(argv[1]).string() + "/copias-bench";
  fs::remove_all(dir);
  Must(fs::create_directories(dir), "create " + dir);
  const int n = 5;
  const std::string suelo = dir + "/suelo";

  // The program's first change of the day: without its copy, and with it.
  for (const int32_t N : {1000, quick ? 10000 : 100000}) {
    const std::string carpeta = dir + "/libros" + std::to_string(N);
    Must(fs::create_directory(carpeta), carpeta);
    const std::string libro = carpeta + "/Socios.026";
    Write(libro, Libro(sizeof(INFO_SOCIOS), N));
    const double s = Time(
        n, [&] { fs::remove(suelo); }, [&] { Suelo({libro}, suelo); });
    BDatos b;
    Must(b.AbrirReg(libro.c_str(), sizeof(INFO_SOCIOS)) == 0, "open " + libro);
    INFO_SOCIOS r;
    Must(b.LeeReg(&r, 0) == 0, "read " + libro);
    const double sin = Time(
        n, [] {}, [&] { Must(b.EscribeReg(&r, 0) == 0, "write"); });
    const double con = Time(
        n, [&] { fs::remove_all(carpeta + "/copias"); },
        [&] {
          std::string ruta, error, aviso;
          Must(dos::keep_copy(libro, std::time(nullptr), &ruta, &error, &aviso), error);
          Must(b.EscribeReg(&r, 0) == 0, "write");
        });
    b.CerrarReg();
    const std::string cuantos = std::to_string(N);
    Dice("first change of the day, " + cuantos + " members, without the copy", sin, s);
    Dice("first change of the day, " + cuantos + " members, with the copy", con, s);
    Dice("  the copy alone (with - without)", con - sin, s);
  }

  // copia -o and restaura of the demo folder and of 100 000-record books.
  const std::string demo = dir + "/demo", grande = dir + "/grande";
  Must(Run(DEMO_BIN, {demo}) == 0, "torvenia-demo");
  Must(fs::create_directory(grande), grande);
  const int32_t G = quick ? 10000 : 100000;
  Write(grande + "/Socios.026", Libro(sizeof(INFO_SOCIOS), G));
  Write(grande + "/GastosI.026", Libro(sizeof(INFO_PRECIOS), G));
  Write(grande + "/Articulo.dbf", Libro(sizeof(INFO_ARTICULOS), G));
  for (const auto& [nombre, carpeta] : {std::pair{std::string("the demo folder"), demo},
                                        std::pair{std::to_string(G) + "-record books", grande}}) {
    const std::vector<std::string> libros = Libros(carpeta);
    const double s = Time(
        n, [&] { fs::remove(suelo); }, [&] { Suelo(libros, suelo); });
    const std::string archivo = dir + "/copia.tgz";
    const double c = Time(
        n, [&] { fs::remove(archivo); },
        [&] {
          Must(Run(BDATOS_BIN, {"copia", carpeta, "-o", archivo}) == 0, "bdatos copia");
        });
    Dice("bdatos copia -o, " + nombre, c, s);
    const std::string vacia = dir + "/vacia";
    const double r = Time(
        n,
        [&] {
          fs::remove_all(vacia);
          fs::create_directory(vacia);
        },
        [&] {
          Must(Run(BDATOS_BIN, {"restaura", archivo, vacia}) == 0, "bdatos restaura");
        });
    Dice("bdatos restaura ARCHIVE into an empty folder, " + nombre, r, s);
    const double r2 = Time(
        n, [&] { fs::remove_all(vacia + "/copias"); },
        [&] {
          Must(Run(BDATOS_BIN, {"restaura", archivo, vacia}) == 0, "bdatos restaura");
        });
    Dice("bdatos restaura ARCHIVE over the books, " + nombre, r2, s);
  }

  // restaura of one copy, and repara, of a 100 000-member register.
  {
    const std::string libro = grande + "/Socios.026";
    const double s = Time(
        n, [&] { fs::remove(suelo); }, [&] { Suelo({libro}, suelo); });
    fs::remove_all(grande + "/copias");
    Must(fs::create_directory(grande + "/copias"), "copias");
    const std::string copia = grande + "/copias/Socios.026.2026-12-01_100000";
    fs::copy_file(libro, copia);
    const double r = Time(
        n,
        [&] {
          for (const auto& e : fs::directory_iterator(grande + "/copias"))
            if (e.path() != copia) fs::remove(e.path());
        },
        [&] {
          Must(Run(BDATOS_BIN, {"restaura", copia}) == 0, "bdatos restaura");
        });
    Dice("bdatos restaura COPY, " + std::to_string(G) + " members", r, s);

    std::vector<uint8_t> danado = Libro(sizeof(INFO_SOCIOS), G);
    libro::Pon32(&danado[static_cast<size_t>(libro::PosSlot(sizeof(INFO_SOCIOS), 7) +
                                             libro::kPosNumeroArea)],
                 -3);
    danado.resize(danado.size() + 100, 0);
    const double m = Time(
        n,
        [&] {
          fs::remove_all(grande + "/copias");
          Write(libro, danado);
        },
        [&] {
          Must(Run(BDATOS_BIN, {"repara", libro}) == 0, "bdatos repara");
        });
    Dice("bdatos repara, " + std::to_string(G) + " members", m, s);
  }

  std::printf("| Operation | Median | Floor | Ratio |\n|---|---:|---:|---:|\n");
  for (const Fila& f : filas)
    std::printf("| %s | %.4f s | %.4f s | %.2f× |\n", f.que.c_str(), f.t, f.suelo, f.t / f.suelo);
  fs::remove_all(dir);
  return 0;
}
