// Renders 1,000 demo vouchers of two copies to PDF and prints the time per voucher and
// the file sizes, against an empty page written by QPdfWriter in the same run. A folder as
// second argument keeps the file of each distinct demo voucher there, for comparing output.
#include "DemoDb.h"
#include "emission/PrntDestPDF.h"
#include "emission/ReimpresionComprobante.h"
#include "infra/Conexion.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    // Has to be set before the QApplication is constructed, which is when Qt loads its platform
    // plugin; offscreen lets this run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // Points the settings and common data at the temporary folder, before anything reads them, so
    // that a run neither depends on the user's own files nor changes them.
    qputenv("FEAR_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toUtf8());
    qputenv("FEAR_COMMON_DATA_DIR", dir.filePath(QStringLiteral("common")).toUtf8());
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;

    const QString base = dir.filePath(QStringLiteral("demo.sqlite"));
    demodb::crearDemoSqlite(base, false);
    infra::Conexion cx;
    cx.abrir(QStringLiteral("Provider=SQLite;Data Source=") + base);
    QSqlQuery q = cx.consultar(QStringLiteral("select g.id_gva12, d.img_typ from gva12 g join gva12de d on "
                                              "g.t_comp = d.t_comp and g.n_comp = d.n_comp where d.estado_de = 'A'"));
    QList<std::pair<QString, QString>> vouchers;
    while (q.next()) {
        QStringList vars;
        // The variables are gathered before any timer starts, so the database work stays out of
        // the time per voucher.
        emission::ArmarVariables(cx, q.value(0).toLongLong(), false, vars);
        vouchers.append({q.value(1).toString(), vars.join(QStringLiteral("\r\n"))});
    }
    if (vouchers.isEmpty())
        return 1;
    const QString fondo = demodb::rutaImagenFondo(base);

    QElapsedTimer t;
    t.start();
    const QString vacio = dir.filePath(QStringLiteral("vacio.pdf"));
    for (int i = 0; i < n; ++i) {
        // The painter is declared after the writer and so destroyed first, which finishes the
        // page; the time includes closing the file.
        QPdfWriter w(vacio);
        w.setResolution(96);
        QPainter p(&w);
        p.drawText(10, 10, QStringLiteral(" "));
    }
    const double msVacio = double(t.elapsed()) / n;

    t.restart();
    const QString salida = dir.filePath(QStringLiteral("comprobante.pdf"));
    qint64 bytes = 0;
    for (int i = 0; i < n; ++i) {
        // The demo vouchers are reused in turn: with 3 of them, i = 4 takes index 1.
        const auto& v = vouchers[i % vouchers.size()];
        // A new destination and preview are made for each voucher, so their set-up is part of the
        // measured cost.
        emission::TPrntDestPDF pdf;
        pdf.FileName = salida;
        emission::TRC_Preview rc;
        rc.Destino = &pdf;
        rc.ImagenFondo = fondo;
        if (!rc.Imprimir(v.first, v.second))
            return 2;
        bytes += QFileInfo(salida).size();
        // Only the first round is kept, as later ones repeat the same vouchers. QFile::copy does
        // not overwrite, so files from an earlier run stay as they were: use an empty folder,
        // which must already exist. Copying falls inside the timed loop, so leave this argument
        // out when measuring.
        if (argc > 2 && i < vouchers.size()) {
            const QDir destino(QString::fromLocal8Bit(argv[2]));
            QFile::copy(salida, destino.filePath(QStringLiteral("comprobante_%1.pdf").arg(i)));
        }
    }
    const double ms = double(t.elapsed()) / n;
    std::printf("vouchers: %d (two copies each)\n", n);
    std::printf("empty page baseline: %.2f ms, %lld bytes\n", msVacio, QFileInfo(vacio).size());
    std::printf("voucher PDF: %.2f ms per voucher (target <= 20 ms), %.1fx baseline, mean size %lld bytes\n", ms,
                ms / msVacio, bytes / n);
    return 0;
}
