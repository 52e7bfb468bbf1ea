#!/usr/bin/env python3
"""The layer order of src/ and the link line of each of its targets.

    capas.py RAIZ OBJETIVOS incluidos
        every #include "..." of src/ against the order of README.md ("Layout"): a folder
        includes itself and the folders of earlier steps, never a later step nor a sibling on
        its own step; the authorization library's C header (authlib/include) only from
        src/authorization.
    capas.py RAIZ OBJETIVOS enlaces
        every target of src/ links exactly the fear_<folder> libraries of the folders its code
        includes. OBJETIVOS is the list of targets, sources and link items that the build writes
        (fear_objetivos_capas in cmake/Fear.cmake), so the check sees the link lines as CMake
        evaluated them, fragments and variables included.

Reports each fault as "file:line: ..." or "target: ...", and exits 1 when there is one.
"""

import os
import re
import sys

FLECHA = "\u2192"
EXTENSIONES = (".h", ".hpp", ".c", ".cc", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A line of the README that is only folder names, joined by arrows and commas.
LINEA_ORDEN = re.compile(r"^\s*[a-z]+(\s*[,%s]\s*[a-z]+)+\s*$" % FLECHA)
UIC = re.compile(r"^ui_(\w+)\.h$")
AUTORIZACION = "authorization"


class Falla(Exception):
    pass


def leer_orden(raiz):
    """The steps of the README's layer line: [["platform"], ..., ["config", "session", ...], ...]."""
    readme = os.path.join(raiz, "README.md")
    with open(readme, encoding="utf-8") as f:
        lineas = [l.strip() for l in f if FLECHA in l and LINEA_ORDEN.match(l)]
    if len(set(lineas)) != 1:
        raise Falla("README.md: expected one line with the layer order "
                    "(folders joined by '%s' and ','), found %d" % (FLECHA, len(set(lineas))))
    return [[c.strip() for c in paso.split(",")] for paso in lineas[0].split(FLECHA)]


def carpetas_src(raiz):
    src = os.path.join(raiz, "src")
    return sorted(d for d in os.listdir(src) if os.path.isfile(os.path.join(src, d, "CMakeLists.txt")))


def archivos(raiz, carpeta):
    base = os.path.join(raiz, "src", carpeta)
    for dirpath, dirnames, nombres in os.walk(base):
        dirnames.sort()
        for n in sorted(nombres):
            if n.endswith(EXTENSIONES):
                yield os.path.join(dirpath, n)


def dentro(ruta, base):
    return os.path.commonpath([ruta, base]) == base


class Capas:
    def __init__(self, raiz):
        self.raiz = os.path.abspath(raiz)
        self.src = os.path.join(self.raiz, "src")
        self.authlib = os.path.join(self.raiz, "authlib", "include")
        self.pasos = leer_orden(self.raiz)
        self.paso = {c: i for i, paso in enumerate(self.pasos) for c in paso}
        carpetas = carpetas_src(self.raiz)
        faltan = [c for c in carpetas if c not in self.paso]
        sobran = [c for c in self.paso if c not in carpetas]
        if faltan or sobran or sum(len(p) for p in self.pasos) != len(self.paso):
            raise Falla("README.md: the layer order does not name each folder of src/ once "
                        "(missing: %s; not a folder of src/: %s)" % (", ".join(faltan) or "none",
                                                                     ", ".join(sobran) or "none"))
        self.carpetas = carpetas

    def rel(self, ruta):
        return os.path.relpath(ruta, self.raiz)

    def resolver(self, archivo, incluido):
        """What `#include "incluido"` in `archivo` reaches, as the compiler looks for it:
        ("src", folder), ("authlib", None) or None when it is neither."""
        for base in (os.path.dirname(archivo), self.src):
            ruta = os.path.normpath(os.path.join(base, incluido))
            if os.path.isfile(ruta):
                if dentro(ruta, self.src):
                    return ("src", os.path.relpath(ruta, self.src).split(os.sep)[0])
                if dentro(ruta, self.authlib):
                    return ("authlib", None)
                return None
        if os.path.isfile(os.path.normpath(os.path.join(self.authlib, incluido))):
            return ("authlib", None)
        uic = UIC.match(incluido)
        if uic and os.path.isfile(os.path.join(os.path.dirname(archivo), uic.group(1) + ".ui")):
            # The form header that uic generates from the .ui file beside it.
            return ("src", os.path.relpath(archivo, self.src).split(os.sep)[0])
        return None

    def inclusiones(self, carpeta):
        """(file, line, text, resolution) of each #include "..." of a folder."""
        for archivo in archivos(self.raiz, carpeta):
            with open(archivo, encoding="utf-8", errors="replace") as f:
                for n, linea in enumerate(f, 1):
                    m = INCLUDE.match(linea)
                    if m:
                        yield archivo, n, m.group(1), self.resolver(archivo, m.group(1))

    def revisar_inclusiones(self):
        fallas, total = [], 0
        for carpeta in self.carpetas:
            for archivo, n, incluido, destino in self.inclusiones(carpeta):
                total += 1
                lugar = '%s:%d: #include "%s"' % (self.rel(archivo), n, incluido)
                if destino is None:
                    fallas.append("%s: not a file of src/ nor of authlib/include" % lugar)
                elif destino[0] == "authlib":
                    if carpeta != AUTORIZACION:
                        fallas.append("%s: the authorization library's C header is included only by "
                                      "src/%s" % (lugar, AUTORIZACION))
                else:
                    otra = destino[1]
                    if otra == carpeta:
                        continue
                    if self.paso[otra] > self.paso[carpeta]:
                        fallas.append("%s: %s comes after %s in the layer order" % (lugar, otra, carpeta))
                    elif self.paso[otra] == self.paso[carpeta]:
                        fallas.append("%s: %s and %s are on the same step of the layer order" %
                                      (lugar, otra, carpeta))
        return fallas, "%d includes of src/ follow the layer order" % total

    def revisar_enlaces(self, objetivos):
        objetivos = leer_objetivos(objetivos)
        fallas = []
        nombres = {o["nombre"] for o in objetivos}
        for carpeta in self.carpetas:
            if "fear_" + carpeta not in nombres:
                fallas.append("src/%s: no library fear_%s" % (carpeta, carpeta))
        # A file belongs to the target that lists it; the rest of a folder (headers) to its library.
        duenio = {}
        for o in objetivos:
            for f in o["fuentes"]:
                duenio[os.path.normpath(f)] = o["nombre"]
        codigo = {o["nombre"]: [] for o in objetivos}
        for carpeta in self.carpetas:
            for archivo in archivos(self.raiz, carpeta):
                dueno = duenio.get(os.path.normpath(archivo), "fear_" + carpeta)
                if dueno in codigo:
                    codigo[dueno].append(archivo)
        por_archivo = {}
        for carpeta in self.carpetas:
            for archivo, n, incluido, destino in self.inclusiones(carpeta):
                por_archivo.setdefault(archivo, []).append((n, destino))
        for o in objetivos:
            nombre, carpeta = o["nombre"], o["carpeta"]
            usadas = {}
            for archivo in codigo[nombre]:
                for n, destino in por_archivo.get(archivo, []):
                    if destino and destino[0] == "src":
                        usadas.setdefault(destino[1], "%s:%d" % (self.rel(archivo), n))
            if nombre == "fear_" + carpeta:
                usadas.pop(carpeta, None)
            enlazadas = set()
            for item in o["enlaces"]:
                if not item.startswith("fear_"):
                    continue  # Qt, system and third-party libraries
                otra = item[len("fear_"):]
                if otra not in self.paso:
                    fallas.append("%s: links %s, which is not the library of a folder of src/" % (nombre, item))
                else:
                    enlazadas.add(otra)
            for otra in sorted(set(usadas) - enlazadas):
                fallas.append("%s: missing fear_%s in its link line; its code includes %s (%s)" %
                              (nombre, otra, otra, usadas[otra]))
            for otra in sorted(enlazadas - set(usadas)):
                fallas.append("%s: extra fear_%s in its link line; its code includes nothing of %s" %
                              (nombre, otra, otra))
        return fallas, "%d targets of src/ link the folders their code includes" % len(objetivos)


def leer_objetivos(ruta):
    """Lines "objetivo NAME FOLDER", "fuente NAME PATH", "enlace NAME ITEM", tab-separated."""
    objetivos, por_nombre = [], {}
    with open(ruta, encoding="utf-8") as f:
        for linea in f:
            partes = linea.rstrip("\n").split("\t")
            if len(partes) != 3:
                continue
            clase, nombre, valor = partes
            if clase == "objetivo":
                por_nombre[nombre] = {"nombre": nombre, "carpeta": valor, "fuentes": [], "enlaces": []}
                objetivos.append(por_nombre[nombre])
            elif clase == "fuente":
                por_nombre[nombre]["fuentes"].append(valor)
            elif clase == "enlace":
                por_nombre[nombre]["enlaces"].append(valor)
    if not objetivos:
        raise Falla("%s: no targets listed" % ruta)
    return objetivos


def main(argv):
    if len(argv) != 4 or argv[3] not in ("incluidos", "enlaces"):
        print(__doc__, file=sys.stderr)
        return 2
    raiz, objetivos, que = argv[1:]
    try:
        capas = Capas(raiz)
        print("layer order: " + (" %s " % FLECHA).join(", ".join(p) for p in capas.pasos))
        if que == "incluidos":
            fallas, resumen = capas.revisar_inclusiones()
        else:
            fallas, resumen = capas.revisar_enlaces(objetivos)
    except (Falla, OSError) as e:
        print(e)
        return 1
    for f in fallas:
        print(f)
    if fallas:
        print("%d fault(s)" % len(fallas))
        return 1
    print(resumen)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
