#!/usr/bin/env python3
"""The layer check passes on the tree and names file and line of each breach."""
import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import capas  # noqa: E402

RAIZ = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Capas(unittest.TestCase):
    def test_the_tree_keeps_its_layers(self):
        self.assertEqual(capas.fallos(RAIZ), [])

    def test_each_breach_is_named_with_file_and_line(self):
        casos = [
            ("tools/bdatos.cpp", '#include "kit/tabla.h"', "tools/ may not use src/kit"),
            ("tools/bdatos.cpp", '#include "socios.h"', "names no layer"),
            ("tools/bdatos.cpp", '#include "pc/pc.h"', "tools/ may not use libs/pc"),
            ("tools/bdatos.cpp", '#include "../src/socios.h"', "no header of a layer"),
            ("libs/dos/cp437.cpp", '#include "libros/libros.h"', "libs/dos may not use libs/libros"),
            ("libs/bdatos/bdatos.cpp", '#include "pc/pc.h"', "libs/bdatos may not use libs/pc"),
            ("libs/bdatos/bdatos.cpp", '#include "libros/lector.h"',
             "libs/bdatos may not use libs/libros"),
            ("libs/pc/console.cpp", '#include "libros/formato_fichero.h"',
             "libs/pc may not use libs/libros"),
            ("src/kit/tabla.cpp", '#include "socios.h"', "names no layer"),
            ("src/socios.cpp", '#include "bdatos/bdatos_interno.h"', "internal to libs/bdatos"),
            ("src/socios.cpp", "#include <curses.h>", "curses is for libs/pc alone"),
            ("src/socios.cpp", '#include "tabla.h"', "names no layer"),
        ]
        for fichero, linea, motivo in casos:
            with self.subTest(fichero=fichero, linea=linea), tempfile.TemporaryDirectory() as d:
                for parte in ("src", "libs", "tools"):
                    shutil.copytree(os.path.join(RAIZ, parte), os.path.join(d, parte),
                                    ignore=shutil.ignore_patterns("*.txt"))
                ruta = os.path.join(d, fichero)
                with open(ruta, encoding="utf-8") as f:
                    n = sum(1 for _ in f) + 1
                with open(ruta, "a", encoding="utf-8") as f:
                    f.write(linea + "\n")
                hallados = capas.fallos(d)
                self.assertEqual(len(hallados), 1, hallados)
                self.assertTrue(hallados[0].startswith(f"{fichero}:{n}: "), hallados[0])
                self.assertIn(motivo, hallados[0])


if __name__ == "__main__":
    unittest.main()
