// The lists the demo books are drawn from (demo.cpp), in code page 437:
// names, surnames and streets of the members, the articles of the price
// list and what the suppliers sell. The tests read the books against them.
#pragma once

#include "dos/cp437.h"

namespace demo {

// Personas picks from here by the remainder of a random number over the list's length, so adding,
// removing or moving a name changes which members get which names, though not their other data: a
// pick uses up one number whatever the length. A name may have at most 15 characters, or Pon ends
// the program; the longest now, "Begoña María", has 12. Code page 437 has á, í, ó and ú only in
// lower case, so a name such as Ángel cannot be spelled here.
inline constexpr dos::Literal437 kNombres[] = {
    "José"_cp,        "María"_cp,      "Begoña"_cp,      "Nuria"_cp,       "Carmen"_cp,
    "Francisco"_cp,   "Antonio"_cp,    "Manuel"_cp,      "Dolores"_cp,     "Pilar"_cp,
    "Concepción"_cp,  "Jesús"_cp,      "Ramón"_cp,       "Inés"_cp,        "Sofía"_cp,
    "Lucía"_cp,       "Martín"_cp,     "Andrés"_cp,      "Joaquín"_cp,     "Sebastián"_cp,
    "Rocío"_cp,       "Marisol"_cp,    "Montserrat"_cp,  "Encarnación"_cp, "Agustín"_cp,
    "Fermín"_cp,      "Rubén"_cp,      "Adrián"_cp,      "Iván"_cp,        "Raúl"_cp,
    "Noemí"_cp,       "Belén"_cp,      "Maite"_cp,       "Ainhoa"_cp,      "Julián"_cp,
    "Germán"_cp,      "Asunción"_cp,   "Remedios"_cp,    "Milagros"_cp,    "Elena"_cp,
    "Teresa"_cp,      "Cristina"_cp,   "Mónica"_cp,      "Verónica"_cp,    "Ana Belén"_cp,
    "José Luis"_cp,   "María José"_cp, "Juan Carlos"_cp, "Pedro"_cp,       "Tomás"_cp,
    "Nicolás"_cp,     "Víctor"_cp,     "Héctor"_cp,      "Gonzalo"_cp,     "Jorge"_cp,
    "Nerea"_cp,       "Yolanda"_cp,    "Susana"_cp,      "Patricia"_cp,    "Gema"_cp,
    "Jesús María"_cp, "Maribel"_cp,    "Iñaki"_cp,       "Eugenio"_cp,     "Begoña María"_cp,
};

// Each person draws twice, and the same surname may come up both times. Personas joins the two
// with a space if the result has at most 20 characters and otherwise keeps just the first. The
// longest surnames here have 9, so a pair takes at most 9 + 1 + 9 = 19 and both are kept; one of
// 11 beside one of 9 would make 21 and lose the second.
inline constexpr dos::Literal437 kApellidos[] = {
    "García"_cp,    "Fernández"_cp, "González"_cp,  "Rodríguez"_cp, "López"_cp,    "Martínez"_cp,
    "Sánchez"_cp,   "Pérez"_cp,     "Gómez"_cp,     "Martín"_cp,    "Jiménez"_cp,  "Ruiz"_cp,
    "Hernández"_cp, "Díaz"_cp,      "Moreno"_cp,    "Muñoz"_cp,     "Romero"_cp,   "Alonso"_cp,
    "Gutiérrez"_cp, "Navarro"_cp,   "Torres"_cp,    "Domínguez"_cp, "Vázquez"_cp,  "Ramos"_cp,
    "Gil"_cp,       "Ramírez"_cp,   "Serrano"_cp,   "Blanco"_cp,    "Molina"_cp,   "Morales"_cp,
    "Suárez"_cp,    "Ortega"_cp,    "Delgado"_cp,   "Castro"_cp,    "Ortiz"_cp,    "Rubio"_cp,
    "Marín"_cp,     "Sanz"_cp,      "Núñez"_cp,     "Iglesias"_cp,  "Medina"_cp,   "Garrido"_cp,
    "Cortés"_cp,    "Castillo"_cp,  "Santos"_cp,    "Lozano"_cp,    "Guerrero"_cp, "Cano"_cp,
    "Prieto"_cp,    "Méndez"_cp,    "Calvo"_cp,     "Gallego"_cp,   "Vidal"_cp,    "León"_cp,
    "Márquez"_cp,   "Herrera"_cp,   "Peña"_cp,      "Flores"_cp,    "Cabrera"_cp,  "Vega"_cp,
    "Fuentes"_cp,   "Carrasco"_cp,  "Caballero"_cp, "Reyes"_cp,     "Nieto"_cp,    "Pascual"_cp,
    "Herrero"_cp,   "Lorenzo"_cp,   "Montero"_cp,   "Hidalgo"_cp,   "Ibáñez"_cp,   "Ferrer"_cp,
    "Durán"_cp,     "Benítez"_cp,   "Mora"_cp,      "Vicente"_cp,   "Arias"_cp,    "Crespo"_cp,
    "Román"_cp,     "Pastor"_cp,    "Sáez"_cp,      "Velasco"_cp,   "Soler"_cp,    "Esteban"_cp,
    "Bravo"_cp,     "Ordóñez"_cp,   "Yáñez"_cp,     "Patiño"_cp,    "Cañete"_cp,   "Peñalver"_cp,
    "Muñiz"_cp,     "Galán"_cp,     "Ríos"_cp,      "Beltrán"_cp,   "Zamora"_cp,
};

// At most 25 characters, or Pon ends the program; "Pza. de la Constitución" has 23. The house
// number is drawn apart, from 1 to 99, and has its own field, so it does not belong in these
// texts. Both years' registers are built from the same people, so a member in both keeps the same
// street.
inline constexpr dos::Literal437 kCalles[] = {
    "C/ Mayor"_cp,
    "C/ Real"_cp,
    "Avda. de España"_cp,
    "Pza. de la Constitución"_cp,
    "C/ San José"_cp,
    "C/ Nuestra Señora"_cp,
    "C/ Peñalara"_cp,
    "Avda. de Andalucía"_cp,
    "C/ Río Ebro"_cp,
    "Paseo de la Castellana"_cp,
    "C/ Alcalá"_cp,
    "C/ Núñez de Balboa"_cp,
    "C/ Cervantes"_cp,
    "C/ Góngora"_cp,
    "C/ García Lorca"_cp,
    "Ronda de Toledo"_cp,
    "C/ Doctor Fleming"_cp,
    "C/ Colón"_cp,
    "Travesía del Carmen"_cp,
    "C/ Ramón y Cajal"_cp,
    "Pza. Mayor"_cp,
    "C/ Ibáñez Martín"_cp,
    "C/ Peña Prieta"_cp,
    "Camino de la Fuente"_cp,
    "C/ Médico Sorolla"_cp,
    "C/ Escuelas Pías"_cp,
    "Avda. de la Estación"_cp,
    "C/ Cañada Real"_cp,
};

// 50 articles, each in three sizes: name, base price, place.
struct Base {
  // Articulos sorts by this, folding just a..z to capitals. Accented letters compare by their code
  // page byte, which is above every ASCII one, so "Té verde" comes after "Tomate triturado".
  dos::Literal437 nombre;
  // Smallest first: the position, not the text, sets the price, at 100, 190 and 450 per cent of
  // the base. The size is joined to the name with a space and the whole may have at most 42
  // characters; "Mejillones en escabeche pack 3 latas" has 36.
  dos::Literal437 tamanos[3];
  // Articulos scales this by size, adds 0 to 20 at random and rounds down to a multiple of 5. For
  // 640, the second size gives 640 * 190 / 100 = 1216, so a price from 1215 to 1235. Members then
  // pay 85 to 93 per cent of it, again rounded down to a multiple of 5: 1215 at 85 per cent gives
  // 1032, so 1030.
  int precio;  // of the smallest size, for non-members
  // The same for all three sizes; at most 11 characters.
  dos::Literal437 sitio;
};

// The order here does not reach the price list, which is sorted by name; it would count just
// between equal names. The random part of the prices is drawn in sorted order, two numbers for
// each size, so a new article also changes the prices of those that sort after it.
inline constexpr Base kArticulos[] = {
    {"Aceite de oliva virgen extra"_cp, {"1 l"_cp, "2 l"_cp, "5 l"_cp}, 640, "Estante 1"_cp},
    {"Aceite de girasol"_cp, {"1 l"_cp, "2 l"_cp, "5 l"_cp}, 260, "Estante 1"_cp},
    {"Vinagre de Jerez"_cp, {"250 ml"_cp, "500 ml"_cp, "1 l"_cp}, 180, "Estante 1"_cp},
    {"Arroz bomba"_cp, {"500 g"_cp, "1 kg"_cp, "5 kg"_cp}, 290, "Estante 2"_cp},
    {"Arroz largo"_cp, {"500 g"_cp, "1 kg"_cp, "5 kg"_cp}, 120, "Estante 2"_cp},
    {"Lentejas pardinas"_cp, {"500 g"_cp, "1 kg"_cp, "5 kg"_cp}, 150, "Estante 2"_cp},
    {"Garbanzos castellanos"_cp, {"500 g"_cp, "1 kg"_cp, "5 kg"_cp}, 170, "Estante 2"_cp},
    {"Alubias de León"_cp, {"500 g"_cp, "1 kg"_cp, "5 kg"_cp}, 210, "Estante 2"_cp},
    {"Harina de trigo"_cp, {"1 kg"_cp, "5 kg"_cp, "25 kg"_cp}, 95, "Almacén A"_cp},
    {"Azúcar blanco"_cp, {"1 kg"_cp, "5 kg"_cp, "25 kg"_cp}, 125, "Almacén A"_cp},
    {"Sal marina"_cp, {"1 kg"_cp, "5 kg"_cp, "25 kg"_cp}, 45, "Almacén A"_cp},
    {"Café molido natural"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 330, "Estante 3"_cp},
    {"Café en grano"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 360, "Estante 3"_cp},
    {"Té verde"_cp, {"20 bolsitas"_cp, "50 bolsitas"_cp, "100 bolsitas"_cp}, 190, "Estante 3"_cp},
    {"Manzanilla"_cp, {"20 bolsitas"_cp, "50 bolsitas"_cp, "100 bolsitas"_cp}, 140, "Estante 3"_cp},
    {"Cacao en polvo"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 270, "Estante 3"_cp},
    {"Galletas María"_cp, {"200 g"_cp, "800 g"_cp, "1,6 kg"_cp}, 110, "Estante 4"_cp},
    {"Magdalenas caseras"_cp, {"6 uds."_cp, "12 uds."_cp, "24 uds."_cp}, 160, "Estante 4"_cp},
    {"Turrón de Jijona"_cp, {"150 g"_cp, "300 g"_cp, "1 kg"_cp}, 420, "Estante 4"_cp},
    {"Mazapán de Toledo"_cp, {"200 g"_cp, "500 g"_cp, "1 kg"_cp}, 380, "Estante 4"_cp},
    {"Leche entera"_cp, {"1 l"_cp, "pack 2 l"_cp, "pack 6 l"_cp}, 98, "Cámara 1"_cp},
    {"Leche desnatada"_cp, {"1 l"_cp, "pack 2 l"_cp, "pack 6 l"_cp}, 95, "Cámara 1"_cp},
    {"Yogur natural"_cp, {"4 uds."_cp, "8 uds."_cp, "16 uds."_cp}, 130, "Cámara 1"_cp},
    {"Queso manchego curado"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 690, "Cámara 2"_cp},
    {"Queso de Burgos"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 310, "Cámara 2"_cp},
    {"Mantequilla"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 240, "Cámara 2"_cp},
    {"Jamón serrano"_cp, {"100 g"_cp, "250 g"_cp, "1 kg"_cp}, 450, "Cámara 2"_cp},
    {"Chorizo de León"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 380, "Cámara 2"_cp},
    {"Huevos camperos"_cp, {"6 uds."_cp, "12 uds."_cp, "30 uds."_cp}, 170, "Cámara 1"_cp},
    {"Atún en aceite"_cp,
     {"lata 80 g"_cp, "pack 3 latas"_cp, "lata 900 g"_cp},
     140,
     "Estante 5"_cp},
    {"Sardinas en escabeche"_cp,
     {"lata 120 g"_cp, "pack 3 latas"_cp, "lata 1 kg"_cp},
     120,
     "Estante 5"_cp},
    {"Mejillones en escabeche"_cp,
     {"lata 120 g"_cp, "pack 3 latas"_cp, "lata 1 kg"_cp},
     160,
     "Estante 5"_cp},
    {"Tomate triturado"_cp, {"400 g"_cp, "800 g"_cp, "lata 3 kg"_cp}, 70, "Estante 5"_cp},
    {"Pimientos del piquillo"_cp, {"250 g"_cp, "500 g"_cp, "lata 3 kg"_cp}, 230, "Estante 5"_cp},
    {"Espárragos de Navarra"_cp, {"250 g"_cp, "500 g"_cp, "lata 3 kg"_cp}, 350, "Estante 5"_cp},
    {"Aceitunas aliñadas"_cp, {"350 g"_cp, "1 kg"_cp, "3 kg"_cp}, 150, "Estante 6"_cp},
    {"Miel de romero"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 390, "Estante 6"_cp},
    {"Mermelada de fresa"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 175, "Estante 6"_cp},
    {"Piñones"_cp, {"100 g"_cp, "250 g"_cp, "1 kg"_cp}, 520, "Estante 6"_cp},
    {"Almendra marcona"_cp, {"200 g"_cp, "500 g"_cp, "1 kg"_cp}, 410, "Estante 6"_cp},
    {"Pan de molde"_cp, {"450 g"_cp, "700 g"_cp, "1 kg"_cp}, 150, "Mostrador"_cp},
    {"Pan de pueblo"_cp, {"250 g"_cp, "500 g"_cp, "1 kg"_cp}, 90, "Mostrador"_cp},
    {"Vino tinto de Rioja"_cp, {"75 cl"_cp, "1,5 l"_cp, "caja 6 bot."_cp}, 480, "Bodega"_cp},
    {"Vino blanco de Rueda"_cp, {"75 cl"_cp, "1,5 l"_cp, "caja 6 bot."_cp}, 420, "Bodega"_cp},
    {"Cava brut"_cp, {"75 cl"_cp, "1,5 l"_cp, "caja 6 bot."_cp}, 560, "Bodega"_cp},
    {"Sidra natural"_cp, {"70 cl"_cp, "1,5 l"_cp, "caja 6 bot."_cp}, 210, "Bodega"_cp},
    {"Agua mineral"_cp, {"1,5 l"_cp, "garrafa 5 l"_cp, "pack 6 x 1,5 l"_cp}, 40, "Almacén B"_cp},
    {"Zumo de naranja"_cp, {"1 l"_cp, "pack 2 l"_cp, "pack 6 l"_cp}, 135, "Almacén B"_cp},
    {"Jabón de Marsella"_cp,
     {"1 pastilla"_cp, "3 pastillas"_cp, "6 pastillas"_cp},
     85,
     "Almacén B"_cp},
    {"Detergente en polvo"_cp, {"1 kg"_cp, "3 kg"_cp, "10 kg"_cp}, 290, "Almacén B"_cp},
};

// What each supplier sells to the shop, as the expenses book names it.
inline constexpr dos::Literal437 kSuministros[20][3] = {
    {"Aceite oliva garrafa 5l"_cp, "Aceite girasol 5 l"_cp, "Vinagre Jerez caja"_cp},
    {"Harina de trigo 25 kg"_cp, "Azúcar saco 25 kg"_cp, "Sal saco 25 kg"_cp},
    {"Arroz bomba saco"_cp, "Arroz largo saco"_cp, "Lentejas saco 5 kg"_cp},
    {"Garbanzos saco 5 kg"_cp, "Alubias León saco"_cp, "Legumbre surtida"_cp},
    {"Café grano saco 5 kg"_cp, "Té verde caja"_cp, "Cacao caja 6 kg"_cp},
    {"Galletas María caja"_cp, "Magdalenas bandeja"_cp, "Bizcochos caja"_cp},
    {"Leche entera caja"_cp, "Leche desnatada caja"_cp, "Yogures caja 48"_cp},
    {"Queso manchego pieza"_cp, "Queso de Burgos caja"_cp, "Mantequilla caja"_cp},
    {"Jamón serrano pieza"_cp, "Chorizo de León"_cp, "Lomo embuchado"_cp},
    {"Huevos camperos 30 doc."_cp, "Huevos docena"_cp, "Huevos de codorniz"_cp},
    {"Atún lata caja 48"_cp, "Sardinas caja 48"_cp, "Mejillones caja 48"_cp},
    {"Tomate triturado caja"_cp, "Piquillos caja 12"_cp, "Espárragos caja 12"_cp},
    {"Aceitunas cubo 3 kg"_cp, "Encurtidos surtidos"_cp, "Alcaparras tarro"_cp},
    {"Miel romero caja 12"_cp, "Mermelada caja 12"_cp, "Membrillo caja"_cp},
    {"Piñones bolsa 1 kg"_cp, "Almendra bolsa 1 kg"_cp, "Nueces saco 5 kg"_cp},
    {"Pan de pueblo"_cp, "Pan de molde"_cp, "Bollería surtida"_cp},
    {"Vino Rioja caja 6"_cp, "Vino Rueda caja 6"_cp, "Cava brut caja 6"_cp},
    {"Agua mineral palé"_cp, "Zumos caja 12"_cp, "Sidra caja 12"_cp},
    {"Jabón Marsella caja"_cp, "Detergente saco"_cp, "Lejía garrafa"_cp},
    {"Bolsas de papel"_cp, "Rollos de caja"_cp, "Material de limpieza"_cp},
};
// Base prices, in step with the rows of kSuministros: supplier n is at n - 1 in both, so the two
// must change together. Row 16 has to stay the bread, since Gastos names that supplier by number:
// it gets about 24 per cent of the lines (1/5 + 4/5 * 1/20) and quantities of 20 to 80 instead of
// 1 to 12. The second and third items of a row cost a tenth and two tenths of the base more.
// Gastos then rescales each month to the members' purchases, so these figures act as weights
// between suppliers, not as final prices.
inline constexpr int kPrecioSuministro[20] = {2900, 1800, 2400, 2100, 6400, 1500, 1150,
                                              5200, 9800, 1900, 5600, 2300, 1400, 2800,
                                              4300, 85,   2600, 1700, 2200, 950};

// A floor: "Bajo", or one of the eight floors, most with a door letter.
inline constexpr dos::Literal437 kBajo = "Bajo"_cp;
// The ordinal sign is one byte in code page 437, so a floor with its door, such as "3º" and "B",
// takes 3 of the 4 characters allowed; "Bajo" takes all 4. Personas draws the floor with the
// bounds 1 and 8 written out, so a ninth entry would not be picked unless they change too.
inline constexpr dos::Literal437 kPlantas[8] = {"1º"_cp, "2º"_cp, "3º"_cp, "4º"_cp,
                                                "5º"_cp, "6º"_cp, "7º"_cp, "8º"_cp};
// Added straight after the floor, with no space, for three in four of the members who do not live
// at "Bajo"; that one has no room left for a letter. As five in six have a numbered floor, about
// 5/8 of all members get a door. The draw has the bounds 0 and 3 written out, to match the four
// entries.
inline constexpr dos::Literal437 kPuertas[4] = {"A"_cp, "B"_cp, "C"_cp, "D"_cp};

}  // namespace demo
