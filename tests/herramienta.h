// The bdatos command run as the built binary, and shell commands, for the
// tests of the tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support.h"

extern char** environ;

namespace testing_support {

struct Salida {
  int status = -1;
  std::string out, err;
};

// A built tool: tools/<nombre> beside this test's folder.
inline std::string Herramienta(const std::string& nombre) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
          nombre)
      .string();
}

// The built command, or $BDATOS_BIN.
inline std::string Binario() {
  if (const char* b = std::getenv("BDATOS_BIN")) return b;
  return Herramienta("bdatos");
}

// The shell command's exit status (-1 when it could not be run or did not
// exit) and its standard output.
inline int Ejecuta(const std::string& orden, std::string* salida = nullptr) {
  FILE* p = ::popen(orden.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    if (salida) salida->append(buf, n);
  const int st = ::pclose(p);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline std::string Contenido(const std::string& path) {
  const std::vector<uint8_t> b = ReadFile(path);
  return std::string(b.begin(), b.end());
}

// The environment with the locale's variables (LANGUAGE, LANG, LC_*) replaced
// by `idioma`, each "NAME=value".
inline std::vector<std::string> Entorno(const std::vector<std::string>& idioma) {
  std::vector<std::string> e;
  for (char** v = environ; *v; ++v) {
    const std::string s = *v;
    if (s.starts_with("LANGUAGE=") || s.starts_with("LANG=") || s.starts_with("LC_")) continue;
    e.push_back(s);
  }
  e.insert(e.end(), idioma.begin(), idioma.end());
  return e;
}

// bdatos with `args`, in the current folder; its status and what it wrote.
// Its locale is `idioma` (the locale's variables to set), by default C.UTF-8,
// where it speaks English whatever the test's own locale.
inline Salida Bdatos(const std::vector<std::string>& args,
                     const std::vector<std::string>& idioma = {"LC_ALL=C.UTF-8"}) {
  std::vector<std::string> todos{Binario()};
  todos.insert(todos.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, ".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, ".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> entorno = Entorno(idioma);
  std::vector<char*> envp;
  for (auto& e : entorno) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  Salida s;
  const int r = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (r != 0) {
    ADD_FAILURE() << "cannot run " << argv[0] << ": " << std::strerror(r);
    return s;
  }
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) ADD_FAILURE() << "cannot wait for " << argv[0];
  s.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  s.out = Contenido(".out");
  s.err = Contenido(".err");
  std::remove(".out");
  std::remove(".err");
  return s;
}

}  // namespace testing_support
