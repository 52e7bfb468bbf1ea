/*
 * Runs the demo database program as a separate process and checks what its user gets: exit code,
 * output, messages and files. ejecutar starts the program and collects the result. The tests then
 * open the SQLite file with Base, or take the SQL Server script apart with inserciones, and
 * compare the contents with what was printed or promised. Files go into the isolated folder of
 * each test, and a test that needs a database has the program create it first.
 */
#include "Consultas.h"
#include "DemoDb.h"

#include "support/Entorno.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace demodb;
using demodbtest::Base;

namespace {

struct Resultado {
    // Stays at -1 for a process that crashed, whose exit code would mean nothing.
    int codigo = -1;
    QString salida;
    QString errores;
};

Resultado ejecutar(const QStringList& argumentos)
{
    QProcess p;
    p.start(QStringLiteral(DEMO_DB_EXE), argumentos);
    // Waits up to five minutes, well over Qt's default of 30 seconds. It is EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_TRUE(p.waitForFinished(300000)) << argumentos.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Digest used to prove that a file did not change. A file that cannot be opened gives an empty
// array, so the caller first checks that it exists.
QByteArray huella(const QString& archivo)
{
    QFile f(archivo);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// One INSERT of the script: its table, columns and values as written.
struct Insercion {
    QString tabla;
    QStringList columnas;
    // Texts keep their quotes, which lets the caller tell a quoted '1' from the number 1.
    QStringList valores;
};

// Reads every INSERT of a script. A value is NULL, a number, or a quoted text whose
// quotes are doubled; anything else fails the test.
QList<Insercion> inserciones(const QString& script)
{
    QList<Insercion> lista;
    // The match ends just after the parenthesis of VALUES, so capturedEnd() is the position of the
    // first value.
    const QRegularExpression cabeza(QStringLiteral(R"(INSERT INTO (\w+) \(([^)]*)\) VALUES \()"));
    const QRegularExpression numero(QStringLiteral(R"(-?\d+(\.\d+)?)"));
    auto it = cabeza.globalMatch(script);
    while (it.hasNext()) {
        const auto m = it.next();
        Insercion ins{m.captured(1), m.captured(2).split(QStringLiteral(", ")), {}};
        qsizetype i = m.capturedEnd();
        while (true) {
            if (script[i] == QLatin1Char('\'')) {
                qsizetype fin = i + 1;
                // A quote closes the text only if no other quote follows; a doubled one is skipped
                // as a pair. In 'it''s' the scan jumps over both middle quotes and stops at the
                // last. At the end of the script mid() gives an empty text instead of reading past
                // it.
                while (!(script[fin] == QLatin1Char('\'') && script.mid(fin + 1, 1) != QStringLiteral("'")))
                    fin += script[fin] == QLatin1Char('\'') ? 2 : 1;
                ins.valores << script.mid(i, fin - i + 1);
                i = fin + 1;
            } else if (script.mid(i, 4) == QStringLiteral("NULL")) {
                ins.valores << QStringLiteral("NULL");
                i += 4;
            } else {
                // Anchored at i, because a free search would skip over an unexpected value and
                // take a number further on.
                const auto n = numero.match(script, i, QRegularExpression::NormalMatch,
                                            QRegularExpression::AnchorAtOffsetMatchOption);
                if (!n.hasMatch()) {
                    // ADD_FAILURE does not leave the function. The position of the next value is
                    // unknown from here, so the list read so far is returned.
                    ADD_FAILURE() << "unquoted value in " << ins.tabla.toStdString() << ": "
                                  << script.mid(i, 30).toStdString();
                    return lista;
                }
                ins.valores << n.captured();
                i = n.capturedEnd();
            }
            if (script.mid(i, 2) == QStringLiteral(", ")) {
                i += 2;
                continue;
            }
            // A value is followed either by a comma and a blank or by the end of the statement, so
            // each INSERT carries a single row.
            EXPECT_EQ(script.mid(i, 2), QStringLiteral(");"));
            break;
        }
        lista << ins;
    }
    return lista;
}

class ToolTest : public ::testing::Test {
protected:
    QString ruta(const QString& nombre) const { return QDir(entorno_.raiz()).filePath(nombre); }

    testsupport::EntornoAislado entorno_;
};

}  // namespace

TEST_F(ToolTest, CreaLaBaseYNoLaPisaSinReplace)
{
    const QString archivo = ruta("empresa.db");
    const Resultado creada = ejecutar({"--sqlite", archivo});
    ASSERT_EQ(creada.codigo, 0) << creada.errores.toStdString();
    EXPECT_TRUE(QFileInfo::exists(archivo));
    EXPECT_TRUE(QFileInfo::exists(rutaImagenFondo(archivo)));
    // The digest taken before the refused call must equal the one after it: a refusal may not
    // touch a byte of the existing file.
    const QByteArray antes = huella(archivo);

    const Resultado rechazada = ejecutar({"--sqlite", archivo});
    EXPECT_NE(rechazada.codigo, 0);
    EXPECT_TRUE(rechazada.errores.contains(QStringLiteral("ya existe"))) << rechazada.errores.toStdString();
    EXPECT_TRUE(rechazada.errores.contains(QStringLiteral("--replace")));
    EXPECT_EQ(huella(archivo), antes);

    // A damaged file is replaced by a complete new one.
    {
        // The inner block closes the file, so the text is on disk before the program starts.
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("no es una base");
    }
    const Resultado reemplazada = ejecutar({"--sqlite", archivo, "--replace"});
    ASSERT_EQ(reemplazada.codigo, 0) << reemplazada.errores.toStdString();
    Base base(archivo);
    EXPECT_GE(base.valor("SELECT count(*) FROM gva12").toInt(), 20);
    // No file with the .nuevo suffix may be left beside the finished database.
    EXPECT_FALSE(QFileInfo::exists(archivo + QStringLiteral(".nuevo")));
}

TEST_F(ToolTest, ListaLosPendientesOrdenadosPorPuntoDeVentaYNumero)
{
    const QString archivo = ruta("empresa.db");
    ASSERT_EQ(ejecutar({"--sqlite", archivo}).codigo, 0);
    const Resultado r = ejecutar({"--sqlite", archivo, "--list-pending"});
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();
    const QStringList lineas = r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    Base base(archivo);
    const int pendientes = base.valor("SELECT count(*) FROM gva12de WHERE ESTADO_DE IN ('P','R','')").toInt();
    // The three extra lines are the title, the column headings and the total. This must stop the
    // test on failure, since the lines are read by index below.
    ASSERT_EQ(lineas.size(), pendientes + 3);
    EXPECT_EQ(lineas[0], QStringLiteral("Comprobantes electrónicos pendientes de autorización"));
    EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("Tipo  Número")));
    EXPECT_EQ(lineas.last(), QStringLiteral("%1 comprobantes pendientes.").arg(pendientes));

    // The columns have fixed widths, with two blanks between them. The amount takes 14 characters:
    // eleven for blanks, digits and grouping commas, then the point and two decimals.
    const QRegularExpression renglon(QStringLiteral(
        R"(^(.{4})  ([AB]\d{12})  (\d\d/\d\d/\d{4})  (.{30})  ([ \d,]{11}\.\d\d)  (Pendiente|Rechazado)$)"));
    QString anterior;
    int rechazados = 0;
    int sinNombre = 0;
    for (int i = 2; i < lineas.size() - 1; ++i) {
        const auto m = renglon.match(lineas[i]);
        ASSERT_TRUE(m.hasMatch()) << lineas[i].toStdString();
        const QString nComp = m.captured(2);
        // Puts the point of sale before the letter: A000100000004 becomes 0001A000100000004. B
        // vouchers of point 0001 therefore sort before A vouchers of point 0002.
        const QString clave = nComp.mid(1, 4) + nComp;
        // Equal keys are allowed, because vouchers of different types can carry the same number.
        EXPECT_LE(anterior, clave);
        anterior = clave;
        const QVariantList fila =
            base.filas(QStringLiteral("SELECT de.ESTADO_DE, g.IMPORTE FROM gva12 g JOIN gva12de de "
                                      "ON g.T_COMP = de.T_COMP AND g.N_COMP = de.N_COMP "
                                      "WHERE g.T_COMP = '%1' AND g.N_COMP = '%2'")
                           .arg(m.captured(1).trimmed(), nComp))
                .value(0);
        // value(0) gives an empty row when the voucher is not found, and this check stops before
        // its fields are read.
        ASSERT_EQ(fila.size(), 2);
        // Only R is printed as Rechazado; P and the empty state both appear as Pendiente.
        EXPECT_EQ(m.captured(6) == QLatin1String("Rechazado"), fila[0].toString() == QLatin1String("R"));
        EXPECT_EQ(m.captured(5).remove(QLatin1Char(',')).trimmed().toDouble(), fila[1].toDouble());
        rechazados += m.captured(6) == QLatin1String("Rechazado");
        sinNombre += m.captured(4).trimmed().isEmpty();
    }
    EXPECT_EQ(rechazados, 2);
    // The occasional customer's voucher without gva38 row has no name to show.
    EXPECT_EQ(sinNombre, 1);
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Sánchez, Ana María")));
}

TEST_F(ToolTest, ErroresTerminanConCodigoYMensaje)
{
    const QString inexistente = ruta("no-existe.db");
    const Resultado lista = ejecutar({"--sqlite", inexistente, "--list-pending"});
    EXPECT_EQ(lista.codigo, 1);
    EXPECT_TRUE(lista.errores.contains(QStringLiteral("No existe la base de datos"))) << lista.errores.toStdString();
    // SQLite by default creates a missing file when it opens it, so a listing must refuse before
    // that happens.
    EXPECT_FALSE(QFileInfo::exists(inexistente));

    const Resultado carpeta = ejecutar({"--sqlite", ruta("falta/empresa.db")});
    EXPECT_EQ(carpeta.codigo, 1);
    EXPECT_TRUE(carpeta.errores.contains(QStringLiteral("No existe la carpeta"))) << carpeta.errores.toStdString();

    // Wrong usage ends with 2 and the usage text, unlike the failures above, which end with 1. The
    // count for --large must be a number above zero, and --replace goes only with creating a
    // SQLite database.
    const QList<QStringList> usos = {
        {},
        {"--sqlite"},
        {"--sqlite", "a.db", "--large", "0"},
        {"--sqlite", "a.db", "--large", "mil"},
        {"--sqlite", "a.db", "--list-pending", "--replace"},
        {"--sqlserver-script", "a.sql", "--replace"},
        {"--sqlite", "a.db", "--sqlserver-script", "a.sql"},
        {"--postgres", "a.db"},
    };
    for (const QStringList& uso : usos) {
        const Resultado r = ejecutar(uso);
        EXPECT_EQ(r.codigo, 2) << uso.join(' ').toStdString();
        EXPECT_TRUE(r.errores.contains(QStringLiteral("Uso:"))) << uso.join(' ').toStdString();
    }
    // The relative name refers to the working directory, which the program inherits from the test.
    // None of the rejected calls may have created the file there.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("a.db")));
}

TEST_F(ToolTest, ElScriptDeSqlServerTraeElEsquemaYLasMismasFilas)
{
    const QString archivo = ruta("empresa.sql");
    const Resultado r = ejecutar({"--sqlserver-script", archivo});
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The script starts with the three bytes of the UTF-8 mark, which are cut off before decoding.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString script = QString::fromUtf8(bytes.mid(3));
    // No line feed may stand without a carriage return before it. The schema text uses plain line
    // feeds, so it is converted before it is searched for.
    EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_TRUE(script.contains(esquemaSqlServer().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"))));
    EXPECT_TRUE(QFileInfo::exists(rutaImagenFondo(archivo)));
    EXPECT_TRUE(script.contains(QStringLiteral("'") + rutaImagenFondo(archivo) + QStringLiteral("'")));

    // The same rows as the SQLite demo, every text quoted with its quotes doubled.
    const QString demo = ruta("empresa.db");
    // Built without a date, like the script. Only column types and row counts are taken from this
    // database, never the values of its rows.
    crearDemoSqlite(demo, false);
    Base base(demo);
    QMap<QString, int> porTabla;
    for (const Insercion& ins : inserciones(script)) {
        ++porTabla[ins.tabla];
        ASSERT_EQ(ins.columnas.size(), ins.valores.size()) << ins.tabla.toStdString();
        QMap<QString, QString> tipos;
        for (const QVariantList& c : base.filas(QStringLiteral("PRAGMA table_info(%1)").arg(ins.tabla)))
            tipos[c[1].toString()] = c[2].toString();
        for (int i = 0; i < ins.columnas.size(); ++i) {
            const QString tipo = tipos.value(ins.columnas[i]);
            // An empty type means that the script names a column the SQLite table does not have.
            ASSERT_FALSE(tipo.isEmpty()) << ins.columnas[i].toStdString();
            const bool texto = tipo.startsWith(QStringLiteral("VARCHAR")) || tipo == QLatin1String("TEXT");
            // NULL is written without quotes for a column of any type, so it says nothing about
            // quoting.
            if (ins.valores[i] != QLatin1String("NULL")) {
                EXPECT_EQ(ins.valores[i].startsWith(QLatin1Char('\'')), texto)
                    << ins.tabla.toStdString() << "." << ins.columnas[i].toStdString();
            }
        }
    }
    for (auto it = porTabla.cbegin(); it != porTabla.cend(); ++it)
        EXPECT_EQ(it.value(), base.valor(QStringLiteral("SELECT count(*) FROM %1").arg(it.key())).toInt())
            << it.key().toStdString();
    // The loop above sees only tables with at least one INSERT, so this count reveals a table that
    // got no rows.
    EXPECT_EQ(porTabla.size(), 14);
    EXPECT_TRUE(script.contains(QStringLiteral("'Agropecuaria O''Higgins S.A.'")));
    // SQL Server reads the form with a T the same way under any language or date order setting,
    // which is not so for a DATETIME text with a blank.
    EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral(R"(, '\d{4}-\d\d-\d\dT00:00:00', )"))));
}

TEST_F(ToolTest, BaseGrandeConLaParteDePendientesPrometida)
{
    const QString archivo = ruta("grande.db");
    const int cantidad = 6000;
    const Resultado r = ejecutar({"--sqlite", archivo, "--large", QString::number(cantidad)});
    ASSERT_EQ(r.codigo, 0) << r.errores.toStdString();
    // Without --replace an existing file is refused in this mode too. The counts below then show
    // that the 6000 vouchers are still there, not 10.
    EXPECT_NE(ejecutar({"--sqlite", archivo, "--large", "10"}).codigo, 0);

    Base base(archivo);
    EXPECT_EQ(base.valor("SELECT count(*) FROM gva12").toInt(), cantidad);
    EXPECT_EQ(base.valor("SELECT count(*) FROM gva12de").toInt(), cantidad);
    EXPECT_EQ(base.valor("SELECT count(*) FROM gva16").toInt(), 1);
    QMap<QString, int> estados;
    for (const QVariantList& f :
         base.filas("SELECT ESTADO_DE, count(*), count(IMG_TYP), count(ASC_ANEXO5) FROM gva12de GROUP BY 1")) {
        estados[f[0].toString()] = f[1].toInt();
        const bool pendiente = f[0].toString() != QLatin1String("A");
        // count(column) skips nulls, so both columns must be filled in every pending voucher and
        // null in every authorised one.
        EXPECT_EQ(f[2].toInt(), pendiente ? f[1].toInt() : 0);
        EXPECT_EQ(f[3].toInt(), pendiente ? f[1].toInt() : 0);
    }
    // One voucher for each of the three pending states leaves 5997 authorised. Comparing whole
    // maps also rejects any other state.
    EXPECT_EQ(estados, (QMap<QString, int>{{"", 1}, {"P", 1}, {"R", 1}, {"A", cantidad - 3}}));
    EXPECT_EQ(pendientesBaseGrande(cantidad), 3);

    // Pending vouchers are the last numbers of their books, and every book counts from 1 without gaps.
    EXPECT_EQ(
        base.valor("SELECT count(*) FROM gva12 g JOIN gva12de de ON g.T_COMP = de.T_COMP AND g.N_COMP = de.N_COMP "
                   "WHERE de.ESTADO_DE <> 'A' AND EXISTS (SELECT 1 FROM gva12 o WHERE o.TALONARIO = g.TALONARIO "
                   "AND o.N_COMP > g.N_COMP)")
            .toInt(),
        0);
    // substr from position 6 drops the letter and the point of sale: A000100000012 gives 12. With
    // distinct numbers starting at 1, the highest equals the count only if none is missing.
    for (const QVariantList& f :
         base.filas("SELECT TALONARIO, count(*), max(CAST(substr(N_COMP, 6) AS INTEGER)) FROM gva12 GROUP BY 1"))
        EXPECT_EQ(f[1].toInt(), f[2].toInt()) << f[0].toInt();
    // Each total must equal IMPORTE_GR plus IMPORTE_EX plus the voucher's amounts in gva42. Both
    // sides are rounded to cents because sums of binary fractions can differ in their last digits.
    EXPECT_EQ(
        base.valor("SELECT count(*) FROM gva12 g WHERE round(g.IMPORTE, 2) <> round(g.IMPORTE_GR + g.IMPORTE_EX + "
                   "(SELECT sum(IMPORTE) FROM gva42 i WHERE i.T_COMP = g.T_COMP AND i.N_COMP = g.N_COMP), 2)")
            .toInt(),
        0);
    EXPECT_EQ(base.valor("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'gva12de_estado'").toInt(),
              1);
}
