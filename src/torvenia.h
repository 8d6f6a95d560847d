// Every header of the program.
#pragma once

#include "ano.h"
#include "botones.h"
#include "caja.h"
#include "campo.h"
#include "config.h"
#include "dialogo_orden.h"
#include "error.h"
#include "formato.h"
#include "gastos.h"
#include "menu.h"
#include "pc.h"
#include "precios.h"
#include "programa.h"
#include "raton.h"
#include "socios.h"
#include "texto.h"
