// Stores into the record fields, compiled on their own by rechaza.cmake:
// with no CASO the accepted forms, which must compile; with CASO=<name> one
// form that must not, on the line that names it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "dos/cp437.h"
#include "dos/texto437.h"
#include "libros/libros.h"

void Pon(INFO_SOCIOS& s, INFO_ARTICULOS& a, INFO_PRECIOS& g, const std::string& utf8) {
  // Accepted: a code page 437 literal, a text built of them, bytes by name.
  s.Nombre = "José"_cp;
  s.Piso = dos::Cadena437("3º"_cp) + "B"_cp;
  a.Articulo = "Atún en aceite"_cp;
  g.Articulo = "Atún lata caja 48"_cp;
  std::memcpy(a.Ubicacion.Bytes(), "E-5", 4);
  INFO_SOCIOS copia = s;
  s = copia;
  (void)utf8;

#if defined(CASO_literal)
  a.Articulo = "Atún en aceite";  // caso:literal
#elif defined(CASO_puntero)
  const char* p = "Atún";
  a.Articulo = p;  // caso:puntero
#elif defined(CASO_string)
  a.Articulo = utf8;  // caso:string
#elif defined(CASO_strcpy)
  std::strcpy(a.Articulo, "Atún en aceite");  // caso:strcpy
#elif defined(CASO_strncpy)
  std::strncpy(s.Apellido, utf8.c_str(), sizeof s.Apellido - 1);  // caso:strncpy
#elif defined(CASO_memcpy)
  std::memcpy(g.Articulo, "Atún", 5);  // caso:memcpy
#elif defined(CASO_snprintf)
  std::snprintf(s.Direccion, sizeof s.Direccion, "%s", "C/ Peñalara");  // caso:snprintf
#elif defined(CASO_copy)
  std::copy(utf8.begin(), utf8.end(), a.Ubicacion);  // caso:copy
#elif defined(CASO_inicial)
  INFO_ARTICULOS b{"Atún en aceite", 140, "Estante 5", 130};  // caso:inicial
  (void)b;
#elif defined(CASO_cadena)
  s.Apellido = dos::Cadena437("Peña");  // caso:cadena
#endif
}
