#!/usr/bin/env python3
"""Parses every SQL Server statement a folder's program prints with a T-SQL grammar.

    sentencias_tsql.py PROGRAM

PROGRAM prints a JSON array of {"nombre", "texto"} (tests/support/SentenciasImpresas.h). Each
text is split into its statements at the semicolons outside quotes and brackets, and each
statement must parse with sqlglot's "tsql" dialect into a statement of its grammar: a text that
sqlglot keeps whole as a raw command (as it keeps SET and DECLARE) counts as not parsed. The few
valid T-SQL constructs that this sqlglot cannot parse are listed in EXCEPCIONES, each checked
against the T-SQL syntax by a pattern of its own. Fails naming each statement that does not
parse, and each exception that is no longer needed.
"""

import json
import re
import subprocess
import sys

import sqlglot
from sqlglot import exp
from sqlglot.errors import SqlglotError

ANSI = re.compile(r"\x1b\[[0-9;]*m")


def _sin_mayusculas(patron):
    return re.compile(r"^\s*" + patron + r"\s*$", re.IGNORECASE | re.DOTALL)


# A procedure parameter's value: an ODBC marker, a quoted text or an integer.
_VALOR = r"(\?|'(?:[^']|'')*'|-?\d+)"

# Valid T-SQL that sqlglot 10.6.3 cannot parse, each as narrow as the statements that need it:
# (construct, pattern of its T-SQL syntax). sqlglot keeps SET and DECLARE whole as raw commands,
# and reads EXEC only as a column name.
EXCEPCIONES = [
    # SET DATEFORMAT { format | @format_var }, format one of mdy, dmy, ymd, ydm, myd, dym: the
    # suite's "Set DateFormat dmy", which every connection runs first so that the 'dd/mm/yyyy'
    # literals of the statements read day first.
    ("SET DATEFORMAT", _sin_mayusculas(r"SET\s+DATEFORMAT\s+(mdy|dmy|ymd|ydm|myd|dym)")),
    # SET TRANSACTION ISOLATION LEVEL { READ UNCOMMITTED | READ COMMITTED | REPEATABLE READ |
    # SNAPSHOT | SERIALIZABLE }: the table-usage notifier's connection.
    ("SET TRANSACTION ISOLATION LEVEL",
     _sin_mayusculas(r"SET\s+TRANSACTION\s+ISOLATION\s+LEVEL\s+"
                     r"(READ\s+UNCOMMITTED|READ\s+COMMITTED|REPEATABLE\s+READ|SNAPSHOT|SERIALIZABLE)")),
    # SET NOCOUNT { ON | OFF }: the notifier's batch, so that its only result is the SELECT.
    ("SET NOCOUNT", _sin_mayusculas(r"SET\s+NOCOUNT\s+(ON|OFF)")),
    # DECLARE @local_variable [ AS ] data_type, here an int for a procedure's return status.
    ("DECLARE", _sin_mayusculas(r"DECLARE\s+@\w+\s+(AS\s+)?int")),
    # { EXEC | EXECUTE } [ @return_status = ] module_name [ @parameter = value ] [ ,...n ], the
    # values being the ODBC parameter markers "?" that the driver binds, quoted texts or integers.
    ("EXEC", _sin_mayusculas(r"EXEC(UTE)?\s+(@\w+\s*=\s*)?[A-Za-z_]\w*"
                             r"(\s+@\w+\s*=\s*" + _VALOR + r"(\s*,\s*@\w+\s*=\s*" + _VALOR + r")*)?")),
]


def separar(texto):
    """The statements of a batch: split at ';' outside '...', "..." and [...]."""
    partes, actual, cierre = [], [], None
    for c in texto:
        if cierre:
            actual.append(c)
            if c == cierre:
                cierre = None
        elif c in "'\"":
            cierre = c
            actual.append(c)
        elif c == "[":
            cierre = "]"
            actual.append(c)
        elif c == ";":
            partes.append("".join(actual))
            actual = []
        else:
            actual.append(c)
    partes.append("".join(actual))
    return [p for p in partes if p.strip()]


def analizar(sentencia):
    """None when the statement parses into the grammar; else why not."""
    try:
        arboles = [a for a in sqlglot.parse(sentencia, read="tsql") if a is not None]
    except SqlglotError as e:
        return ANSI.sub("", str(e))
    except Exception as e:  # the tokenizer raises plain errors, e.g. for an unclosed quote
        return "%s: %s" % (type(e).__name__, e)
    if len(arboles) != 1:
        return "%d statements where one was expected" % len(arboles)
    if isinstance(arboles[0], exp.Command):
        return "kept whole as a raw command (%s), not parsed" % arboles[0].this
    return None


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    salida = subprocess.run([argv[1]], check=True, stdout=subprocess.PIPE).stdout
    sentencias = json.loads(salida.decode("utf-8"))
    nombres = [s["nombre"] for s in sentencias]
    fallas = ["%s: the name is used twice" % n for n in sorted({n for n in nombres if nombres.count(n) > 1})]
    if not sentencias:
        fallas.append("%s printed no statement" % argv[1])
    usadas = set()
    total = 0
    for s in sentencias:
        partes = separar(s["texto"])
        if not partes:
            fallas.append("%s: an empty text" % s["nombre"])
        for i, parte in enumerate(partes, 1):
            total += 1
            nombre = s["nombre"] if len(partes) == 1 else "%s (statement %d of %d)" % (s["nombre"], i, len(partes))
            excepcion = next((x for x in EXCEPCIONES if x[1].match(parte)), None)
            motivo = analizar(parte)
            if excepcion:
                usadas.add(excepcion[0])
                if motivo is None:
                    fallas.append("%s: parses now; the exception \"%s\" is no longer needed" % (nombre, excepcion[0]))
            elif motivo:
                fallas.append("%s: does not parse as T-SQL: %s\n    %s" %
                              (nombre, motivo.splitlines()[0], parte.strip()))
    for f in fallas:
        print(f)
    if fallas:
        print("%d fault(s) among %d statements" % (len(fallas), total))
        return 1
    print("%d statements parse as T-SQL (%d by a listed exception: %s)" %
          (total, len(usadas), ", ".join(sorted(usadas)) or "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
