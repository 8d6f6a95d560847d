#!/usr/bin/env python3
"""The layers, read off every include of src/, libs/ and tools/.

An include names its layer ("bdatos/bdatos.h", "kit/tabla.h"); a bare name
is a header of the including file's own folder. Each layer uses only those
below it:

  libs/dos                              nothing of ours
  libs/libros, libs/pc, libs/bdatos     libs/dos
  src/kit                               libs/
  src/ (the screens)                    src/kit and libs/
  tools/                                libs/, never libs/pc nor src/

One narrow exception: libs/bdatos may include "libros/formato_fichero.h",
the header-only description of the record file format, and no other header
of libs/libros.

A library's internal headers (beside its sources, not under include/) are
for that library alone, and curses is for libs/pc alone.

Usage: capas.py ROOT   prints each breach as file:line: reason, exit 1.
"""
import os
import re
import sys

LIBS = ("dos", "libros", "pc", "bdatos")
PERMITIDAS = {
    "dos": set(),
    "libros": {"dos"},
    "pc": {"dos"},
    "bdatos": {"dos"},
    "kit": set(LIBS),
    "pantallas": set(LIBS) | {"kit"},
    "tools": {"dos", "libros", "bdatos"},
}
# Single headers a layer may use of a layer it otherwise may not.
EXCEPCIONES = {"bdatos": {"libros/formato_fichero.h"}}
NOMBRE = {"dos": "libs/dos", "libros": "libs/libros", "pc": "libs/pc", "bdatos": "libs/bdatos",
          "kit": "src/kit", "pantallas": "src/", "tools": "tools/"}
CURSES = re.compile(r"^(n?curses(w)?/.*|n?cursesw?\.h|curses\.h|term\.h|panel\.h|menu\.h|form\.h)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


def capa_de(rel):
    partes = rel.split("/")
    if partes[0] == "libs" and len(partes) > 2 and partes[1] in LIBS:
        return partes[1]
    if partes[0] == "src":
        return "kit" if len(partes) > 2 and partes[1] == "kit" else "pantallas"
    if partes[0] == "tools":
        return "tools"
    return None


def capa_incluida(raiz, nombre):
    """The layer an include "a/b.h" reaches, and whether the header is internal."""
    primera = nombre.split("/", 1)[0]
    if primera in LIBS:
        if os.path.isfile(os.path.join(raiz, "libs", primera, "include", nombre)):
            return primera, False
        if os.path.isfile(os.path.join(raiz, "libs", nombre)):
            return primera, True
        return None, False
    if primera == "kit" and os.path.isfile(os.path.join(raiz, "src", nombre)):
        return "kit", False
    return None, False


def fallos(raiz):
    out = []
    for base in ("src", "libs", "tools"):
        for dirpath, _, ficheros in os.walk(os.path.join(raiz, base)):
            for f in sorted(ficheros):
                if not f.endswith((".cpp", ".h")):
                    continue
                ruta = os.path.join(dirpath, f)
                rel = os.path.relpath(ruta, raiz).replace(os.sep, "/")
                capa = capa_de(rel)
                if capa is None:
                    continue
                with open(ruta, encoding="utf-8", errors="replace") as fh:
                    for n, linea in enumerate(fh, 1):
                        m = INCLUDE.match(linea)
                        if not m:
                            continue
                        tipo, nombre = m.groups()
                        donde = f"{rel}:{n}"
                        if tipo == "<":
                            if CURSES.match(nombre) and capa != "pc":
                                out.append(f"{donde}: <{nombre}>: curses is for libs/pc alone")
                            continue
                        if "/" not in nombre:
                            if not os.path.isfile(os.path.join(dirpath, nombre)):
                                out.append(f'{donde}: "{nombre}" names no layer and is not a header of its folder')
                            continue
                        destino, interno = capa_incluida(raiz, nombre)
                        if destino is None:
                            out.append(f'{donde}: "{nombre}" is no header of a layer')
                        elif interno and destino != capa:
                            out.append(f'{donde}: "{nombre}" is internal to {NOMBRE[destino]}')
                        elif (destino != capa and destino not in PERMITIDAS[capa]
                              and nombre not in EXCEPCIONES.get(capa, ())):
                            out.append(f'{donde}: {NOMBRE[capa]} may not use {NOMBRE[destino]} ("{nombre}")')
                        elif destino == capa and capa in LIBS and not dirpath.startswith(
                                os.path.join(raiz, "libs", capa)):
                            out.append(f'{donde}: "{nombre}" is outside its layer')
    # src/ is its own layer for the screens' headers: a tool naming one is caught above as
    # a bare name outside its folder or as no layer's header.
    return out


def main(argv):
    raiz = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    f = fallos(os.path.abspath(raiz))
    for linea in f:
        print(linea)
    return 1 if f else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
