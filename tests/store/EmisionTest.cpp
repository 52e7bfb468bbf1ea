// Printing and mailing authorized vouchers: after a CAE run and on demand, as each book
// says, with the counters, the log and the temporary files of the working folder.
#include "store/BaseStore.h"

#include "emission/Impresoras.h"
#include "emission/ReimpresionComprobante.h"
#include "emission/SeleccionImpresora.h"
#include "infra/Excepciones.h"
#include "store/BloqueoCae.h"
#include "store/DestinosTalonarios.h"
#include "store/QrAfip.h"
#include "support/Escaneo.h"
#include "support/GuionPrueba.h"
#include "support/NombreCaso.h"
#include "support/QtPrint.h"
#include "support/ServidorSmtp.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

#include <map>

using authorization::prueba::TGuionPrueba;
using emisiontest::PuertoCerrado;
using emisiontest::ServidorSmtp;
using store::TdmFacturaElectronicaAR;
using storetest::BaseStore;

// g++ 12 takes fields left to their defaults in a designated initializer for missing ones.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// The demo company's mail user and password (gva16); its server asks for authentication over
// STARTTLS, with a certificate of a CA the installation names.
const QString kUsuario = QStringLiteral("facturacion@example.com");
const QString kClave = QStringLiteral("Demo.2024");

int paginasPdf(const QByteArray& pdf)
{
    static const QRegularExpression pagina(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(pagina));
}

int copias(const QString& imagen) { return int(imagen.count(QStringLiteral("<COPIA"))); }

struct Contadores {
    int impresiones = 0;
    QString correos;  // gva12de.filler 1-2

    bool operator==(const Contadores&) const = default;
};

class Emision : public BaseStore {
protected:
    void SetUp() override
    {
        BaseStore::SetUp();
        guion_ = std::make_unique<TGuionPrueba>(entorno_.raiz() + QStringLiteral("/guion"));
        guion_->GetAuthentication(true, QStringLiteral("2024-03-01T08:00:00"), QStringLiteral("2024-03-01T20:00:00"));
        trabajo_ = entorno_.raiz() + QStringLiteral("/trabajo");
        QDir().mkpath(trabajo_);
        smtp_ = std::make_unique<ServidorSmtp>(entorno_.raiz() + QStringLiteral("/smtp"), kUsuario, kClave, true, true);
        ASSERT_TRUE(smtp_->iniciado()) << smtp_->error().toStdString();

        // The books print to files, as the clerk can choose: no print system needed.
        impresos_ = entorno_.raiz() + QStringLiteral("/impresos");
        QDir().mkpath(impresos_);

        dm_->Inicializar(TGuionPrueba::DirectorioBiblioteca(), trabajo_, QStringLiteral("Empresa de prueba"));
        dm_->setPuertoSmtp(smtp_->puerto());
        dm_->setOpcionesSmtp({.archivoCa = smtp_->archivoCa()});
        dm_->AbrirPendientes();
    }

    // Book 1 (FAC A, branch 1) prints and mails.
    void autorizar(const QString& nComp)
    {
        guion_->FEAutRequest({.cae = "74000000000011", .fechaVto = "20240301"});
        dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
        cargarTalonario(false);
    }

    // The books of the run, each printing to files in impresos_ instead of on its printer.
    void cargarTalonario(bool procesados)
    {
        dm_->CargarTalonario(procesados);
        infra::ModeloDatos& t = dm_->dxMDTalonarios();
        for (int i = 0; i < t.filas(); ++i)
            t.asignar(i, store::kCampoCarpeta, impresos_);
    }

    int filaTalonario(int talonario)
    {
        infra::ModeloDatos& t = dm_->dxMDTalonarios();
        for (int i = 0; i < t.filas(); ++i)
            if (t.valor(i, "Talonario").toInt() == talonario)
                return i;
        return -1;
    }

    Contadores contadores(const QString& nComp)
    {
        const QString donde = QStringLiteral(" WHERE T_COMP = 'FAC' AND N_COMP = '%1'").arg(nComp);
        return {uno("SELECT CANT_IMP FROM gva12" + donde).toInt(),
                uno("SELECT FILLER FROM gva12de" + donde).toString().left(2)};
    }

    QString valor(const QString& sql, const QString& nComp)
    {
        return uno(sql + QStringLiteral(" WHERE T_COMP = 'FAC' AND N_COMP = '%1'").arg(nComp)).toString();
    }

    // Emits the stored voucher FAC `nComp` directly, as book `talonario` of the books' table
    // says, with the customer address `eMail`.
    store::ResultadoEmision emitir(const QString& nComp, const QString& eMail, int talonario = 1)
    {
        const store::Comprobante c = almacenado(nComp, eMail, talonario);
        store::EmisionComprobante emisor = dm_->Emision();
        emisor.AntesDelPdf = antesDelPdf_;
        const store::DestinosTalonarios libros = store::DestinosTalonarios::De(dm_->dxMDTalonarios());
        return emisor.Reemitir(c, libros.Buscar(talonario));
    }
    std::function<void(const QString& pdf)> antesDelPdf_;

    // Emits the stored vouchers FAC `nComps` of book 1 one after the other through one emission,
    // as a run does, each with the customer address `eMail`; `entre` runs between two of them.
    std::vector<store::ResultadoEmision> emitirCorrida(const QStringList& nComps, const QString& eMail,
                                                       const std::function<void(int)>& entre = {})
    {
        store::EmisionComprobante emisor = dm_->Emision();
        const store::DestinosTalonarios libros = store::DestinosTalonarios::De(dm_->dxMDTalonarios());
        std::vector<store::ResultadoEmision> r;
        for (const QString& nComp : nComps) {
            if (entre && !r.empty())
                entre(int(r.size()));
            r.push_back(emisor.Reemitir(almacenado(nComp, eMail, 1), libros.Buscar(1)));
        }
        return r;
    }
    // The stored voucher FAC `nComp` of book `talonario` as an emission takes it.
    store::Comprobante almacenado(const QString& nComp, const QString& eMail, int talonario)
    {
        const QString donde = QStringLiteral(" WHERE T_COMP = 'FAC' AND N_COMP = '%1'").arg(nComp);
        store::Comprobante c;
        c.idGva12 = uno("SELECT ID_GVA12 FROM gva12" + donde).toLongLong();
        c.idGva12de = idGva12de("FAC", nComp);
        c.talonario = talonario;
        c.tComp = QStringLiteral("FAC");
        c.nComp = nComp;
        c.eMail = eMail;
        return c;
    }
    // The books as a run takes them, printing to files, and the counters of autorizados_ before it.
    std::vector<Contadores> antesDeLaCorrida()
    {
        dm_->ADOQPendientes().FiltrarComprobante("FAC", "A000100000005");
        cargarTalonario(false);
        std::vector<Contadores> antes;
        for (const QString& n : autorizados_)
            antes.push_back(contadores(n));
        return antes;
    }
    const QStringList autorizados_{QStringLiteral("A000100000001"), QStringLiteral("A000100000002"),
                                   QStringLiteral("A000100000003")};

    QStringList temporales() const { return QDir(trabajo_).entryList(QDir::Files); }
    QStringList forzados() const { return log().filter(QRegularExpression(QStringLiteral("^(FORZADO|#EXCEP) \\|"))); }
    // The files printed so far, by name.
    QStringList impresos() const
    {
        QStringList r;
        for (const QString& a : QDir(impresos_).entryList(QDir::Files, QDir::Name))
            r << impresos_ + u'/' + a;
        return r;
    }
    QByteArray impreso() const
    {
        QFile f(impresos().value(0));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList tresPendientes();
    // Waits, at most 20 s, until the server holds a message; how many it holds.
    qsizetype esperarCorreo()
    {
        QElapsedTimer reloj;
        reloj.start();
        while (smtp_->mensajes().isEmpty() && reloj.elapsed() < 20000)
            QThread::msleep(20);
        return smtp_->mensajes().size();
    }

    std::unique_ptr<TGuionPrueba> guion_;
    std::unique_ptr<ServidorSmtp> smtp_;
    QString trabajo_;
    QString impresos_;
};

TEST_F(Emision, AnAuthorizedVoucherIsPrintedWholeAndMailedWithCopyOneOnly)
{
    const QString nComp = QStringLiteral("A000100000005");
    const Contadores antes = contadores(nComp);
    const QString eMail = uno("SELECT c.E_MAIL FROM gva12 g JOIN gva14 c ON c.COD_CLIENT = g.COD_CLIENT "
                              "WHERE g.T_COMP = 'FAC' AND g.N_COMP = '" +
                              nComp + "'")
                              .toString();
    ASSERT_FALSE(eMail.isEmpty());
    const QString imagen = valor("SELECT IMG_TYP FROM gva12de", nComp);
    // The demo image holds the original and its duplicate.
    ASSERT_GT(copias(imagen), copias(emission::ExtraerPrimeraCopia(imagen)));

    autorizar(nComp);
    int rechazados = -1;
    EXPECT_TRUE(dm_->ObtenerCAE(true, rechazados));
    EXPECT_EQ(rechazados, 0);

    // Every copy on the printer.
    const QByteArray impresion = impreso();
    ASSERT_TRUE(impresion.startsWith("%PDF"));
    EXPECT_EQ(paginasPdf(impresion), copias(imagen));

    // One mail with the annexes around the PDF of copy 1.
    const QList<ServidorSmtp::Mensaje> mensajes = smtp_->mensajes();
    ASSERT_EQ(mensajes.size(), 1);
    const ServidorSmtp::Mensaje& m = mensajes[0];
    EXPECT_EQ(m.para, QStringList{eMail});
    EXPECT_EQ(m.usuario, kUsuario);
    ASSERT_EQ(m.adjuntos.size(), 4);
    EXPECT_TRUE(m.adjuntos[0].nombre.startsWith("CAB_ORIG_EMISOR")) << m.adjuntos[0].nombre.toStdString();
    EXPECT_EQ(m.adjuntos[1].nombre, "FACA000100000005.pdf");
    EXPECT_TRUE(m.adjuntos[2].nombre.startsWith("DET_ORIG_CBTE")) << m.adjuntos[2].nombre.toStdString();
    EXPECT_TRUE(m.adjuntos[3].nombre.startsWith("CAB_ORIG_CBTE")) << m.adjuntos[3].nombre.toStdString();
    EXPECT_TRUE(m.adjuntos[1].datos.startsWith("%PDF"));
    EXPECT_EQ(paginasPdf(m.adjuntos[1].datos), copias(emission::ExtraerPrimeraCopia(imagen)));
    EXPECT_TRUE(QString::fromLatin1(m.adjuntos[3].datos).contains("74000000000011"));

    // Counted once each; nothing left in the working folder.
    const Contadores despues = contadores(nComp);
    EXPECT_EQ(despues.impresiones, antes.impresiones + 1);
    EXPECT_EQ(despues.correos.trimmed().toInt(), antes.correos.trimmed().toInt() + 1);
    EXPECT_EQ(temporales(), QStringList());

    // The print audit comes first, then the mail's.
    const QStringList lineas = log();
    const qsizetype impresionAuditada = lineas.indexOf("SALIDA | TdmFacturaElectronicaAR.AuditarImpresion");
    const qsizetype correoAuditado = lineas.indexOf("SALIDA | TdmFacturaElectronicaAR.AuditarCorreo");
    ASSERT_GE(impresionAuditada, 0);
    EXPECT_GT(correoAuditado, impresionAuditada);
    EXPECT_EQ(forzados().filter("#EXCEP"), QStringList());
}

// What the customer receives by mail is the printed copy: every word of copy 1 where the print
// to file puts it, within a millimetre.
TEST_F(Emision, TheMailedPdfIsThePrintedCopy)
{
    const QString nComp = QStringLiteral("A000100000005");
    autorizar(nComp);
    int rechazados = -1;
    ASSERT_TRUE(dm_->ObtenerCAE(true, rechazados));
    ASSERT_EQ(impresos().size(), 1);
    ASSERT_EQ(smtp_->mensajes().size(), 1);
    const QString correo = entorno_.raiz() + QStringLiteral("/correo.pdf");
    QFile f(correo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(smtp_->mensajes()[0].adjuntos.value(1).datos);
    f.close();
    const QList<testsupport::PaginaPdf> papel = testsupport::palabrasPdf(impresos()[0]);
    const QList<testsupport::PaginaPdf> enviado = testsupport::palabrasPdf(correo);
    ASSERT_FALSE(papel.isEmpty());
    ASSERT_FALSE(enviado.isEmpty());
    const QList<testsupport::Palabra>& a = papel[0].palabras;
    const QList<testsupport::Palabra>& b = enviado[0].palabras;
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 20);
    constexpr double kMilimetro = 72 / 25.4;
    for (qsizetype i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].texto, b[i].texto) << i;
        EXPECT_NEAR(a[i].caja.left(), b[i].caja.left(), kMilimetro) << a[i].texto.toStdString();
        EXPECT_NEAR(a[i].caja.top(), b[i].caja.top(), kMilimetro) << a[i].texto.toStdString();
    }
}

struct CasoLibro {
    const char* nombre;
    bool imprime;
    const char* destino;
    bool mail;
    bool conCorreo;  // the customer has an address
    bool impreso;
    bool mandado;
    QStringList entradas;  // FORZADO lines
};

class LibroDecide : public Emision, public ::testing::WithParamInterface<CasoLibro> {};

TEST_P(LibroDecide, WhatIsPrintedMailedAndLogged)
{
    const CasoLibro& c = GetParam();
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    cargarTalonario(false);
    const int fila = filaTalonario(1);
    ASSERT_GE(fila, 0);
    infra::ModeloDatos& t = dm_->dxMDTalonarios();
    t.asignar(fila, "Imprime", c.imprime);
    t.asignar(fila, "Destino", QString::fromLatin1(c.destino));
    t.asignar(fila, store::kCampoCarpeta, *c.destino ? impresos_ : QString());
    t.asignar(fila, "Mail", c.mail);
    const Contadores antes = contadores(nComp);

    emitir(nComp, c.conCorreo ? QStringLiteral("cliente@example.com") : QString());

    EXPECT_EQ(!impreso().isEmpty(), c.impreso);
    EXPECT_EQ(smtp_->mensajes().size(), c.mandado ? 1 : 0);
    const Contadores despues = contadores(nComp);
    EXPECT_EQ(despues.impresiones, antes.impresiones + (c.impreso ? 1 : 0));
    EXPECT_EQ(despues.correos.trimmed().toInt(), antes.correos.trimmed().toInt() + (c.mandado ? 1 : 0));
    QStringList esperadas;
    for (const QString& e : c.entradas)
        esperadas << QStringLiteral("FORZADO | EmitirComprobanteConCae: ") + e;
    EXPECT_EQ(forzados(), esperadas);
    EXPECT_EQ(temporales(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LibroDecide,
    ::testing::Values(CasoLibro{"Ambos", true, "EPSON-LX350", true, true, true, true, {}},
                      CasoLibro{"NadaTildado",
                                false,
                                "EPSON-LX350",
                                false,
                                true,
                                false,
                                false,
                                {"No se imprime porque el talonario: 1 no tiene el tilde en pantalla",
                                 "No se envia por correo porque el talonario: 1 no tiene el tilde en pantalla"}},
                      CasoLibro{"SinDestino",
                                true,
                                "",
                                true,
                                true,
                                false,
                                true,
                                {"No se imprime porque el talonario: 1 en pantalla no tiene asignado un destino"}},
                      CasoLibro{
                          "ClienteSinCorreo",
                          true,
                          "EPSON-LX350",
                          true,
                          false,
                          true,
                          false,
                          {"No se envia por correo el comprobante porque el cliente no tiene asignado una cuenta de "
                           "correo"}}),
    testsupport::PorNombre());

TEST_F(Emision, ABookOutOfTheListOrMailNotConfiguredDoNothingSilently)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    cargarTalonario(false);
    const Contadores antes = contadores(nComp);
    emitir(nComp, "cliente@example.com", 999);
    EXPECT_TRUE(impreso().isEmpty());
    EXPECT_EQ(contadores(nComp), antes);
    EXPECT_EQ(forzados(), QStringList());

    // Without a mail user the book's mail flag is not enough: printed only.
    ejecutar("UPDATE gva16 SET USU_MAIL = ''");
    dm_->ObtenerCuitEmpresa();
    ASSERT_FALSE(dm_->CorreoConfigurado());
    emitir(nComp, "cliente@example.com");
    EXPECT_FALSE(impreso().isEmpty());
    EXPECT_TRUE(smtp_->mensajes().isEmpty());
    EXPECT_EQ(contadores(nComp).impresiones, antes.impresiones + 1);
    EXPECT_EQ(contadores(nComp).correos.trimmed(), antes.correos.trimmed());  // the print audit may pad it
    EXPECT_EQ(forzados(), QStringList());
    EXPECT_EQ(temporales(), QStringList());
}

TEST_F(Emision, SelectedVouchersAreEmittedInTableOrderWithProgress)
{
    ASSERT_TRUE(dm_->ObtenerProcesadas({.talonario = 1}));
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    ASSERT_GE(p.filas(), 3);
    p.asignar(0, "seleccion", true);
    p.asignar(2, "seleccion", true);
    EXPECT_EQ(dm_->ContarSeleccionados(), 2);
    cargarTalonario(true);
    std::vector<std::tuple<int, int, int>> avance;
    dm_->OnProgreso = [&](int total, int actual, int rechazados) { avance.emplace_back(total, actual, rechazados); };
    const QString primero = p.valor(0, "N_Comp").toString();
    const QString tercero = p.valor(2, "N_Comp").toString();
    const Contadores antesPrimero = contadores(primero);
    const Contadores antesSegundo = contadores(p.valor(1, "N_Comp").toString());

    EXPECT_TRUE(dm_->EmitirSeleccionados());

    EXPECT_EQ(avance, (std::vector<std::tuple<int, int, int>>{{2, 0, 0}, {2, 1, 0}, {2, 2, 0}}));
    const QList<ServidorSmtp::Mensaje> mensajes = smtp_->mensajes();
    ASSERT_EQ(mensajes.size(), 2);
    EXPECT_EQ(mensajes[0].adjuntos.value(1).nombre, "FAC" + primero + ".pdf");
    EXPECT_EQ(mensajes[1].adjuntos.value(1).nombre, "FAC" + tercero + ".pdf");
    EXPECT_EQ(mensajes[0].para, QStringList{p.valor(0, "e_mail").toString()});
    EXPECT_EQ(contadores(primero).impresiones, antesPrimero.impresiones + 1);
    EXPECT_EQ(contadores(p.valor(1, "N_Comp").toString()), antesSegundo);
    EXPECT_EQ(temporales(), QStringList());
}

// The authorized list, once listed, shows what each run did without another query by hand: the
// print and mail counters of the vouchers emitted, the vouchers a run authorized, and the ticks
// the user left.
TEST_F(Emision, TheAuthorizedListShowsWhatEachRunDid)
{
    ASSERT_TRUE(dm_->ObtenerProcesadas({.talonario = 1}));
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    ASSERT_GE(p.filas(), 3);
    const int filas = p.filas();
    p.asignar(0, "seleccion", true);
    p.asignar(2, "seleccion", true);
    cargarTalonario(true);
    const QString emitidos[] = {p.valor(0, "N_Comp").toString(), p.valor(2, "N_Comp").toString()};
    const QString quieto = p.valor(1, "N_Comp").toString();
    const auto enLista = [&](const QString& nComp, const char* campo) {
        const int f = fila(p, "FAC", nComp);
        return f < 0 ? QVariant() : p.valor(f, QLatin1String(campo));
    };
    const auto comoEnLaBase = [&](const QString& nComp) {
        SCOPED_TRACE(nComp.toStdString());
        const Contadores base = contadores(nComp);
        EXPECT_EQ(enLista(nComp, "cant_imp").toInt(), base.impresiones);
        EXPECT_EQ(enLista(nComp, "cant_mail").toInt(), base.correos.trimmed().toInt());
    };
    std::map<QString, std::pair<int, int>> antes;
    for (const QString& n : {emitidos[0], emitidos[1], quieto})
        antes[n] = {enLista(n, "cant_imp").toInt(), enLista(n, "cant_mail").toInt()};

    ASSERT_TRUE(dm_->EmitirSeleccionados());

    EXPECT_EQ(p.filas(), filas);
    for (const QString& n : emitidos) {
        SCOPED_TRACE(n.toStdString());
        EXPECT_EQ(enLista(n, "cant_imp").toInt(), antes[n].first + 1);
        EXPECT_EQ(enLista(n, "cant_mail").toInt(), antes[n].second + 1);
        EXPECT_FALSE(enLista(n, "ult_imp").isNull());
        EXPECT_FALSE(enLista(n, "ult_mail").isNull());
        EXPECT_TRUE(enLista(n, "seleccion").toBool());
        comoEnLaBase(n);
    }
    EXPECT_EQ(enLista(quieto, "cant_imp").toInt(), antes[quieto].first);
    EXPECT_FALSE(enLista(quieto, "seleccion").toBool());
    EXPECT_EQ(dm_->ContarSeleccionados(), 2);

    // A CAE run that emits: the voucher it authorized joins the list with its counters.
    const QString nuevo = QStringLiteral("A000100000005");
    ASSERT_EQ(fila(p, "FAC", nuevo), -1);
    autorizar(nuevo);
    int rechazados = -1;
    ASSERT_TRUE(dm_->ObtenerCAE(true, rechazados));
    EXPECT_EQ(p.filas(), filas + 1);
    ASSERT_GE(fila(p, "FAC", nuevo), 0);
    EXPECT_GT(enLista(nuevo, "cant_imp").toInt(), 0);
    EXPECT_GT(enLista(nuevo, "cant_mail").toInt(), 0);
    comoEnLaBase(nuevo);
    EXPECT_EQ(enLista(nuevo, "cae").toString().trimmed(), "74000000000011");
    EXPECT_EQ(dm_->ContarSeleccionados(), 2);
}

// Neither list holds the vouchers' pictures and annexes, a few KB each: each emission reads its
// voucher's own as it goes, so what is printed and mailed is what is stored then. A voucher whose
// picture cannot be read fails alone, with the reason, and the others still go out.
TEST_F(Emision, TheListsHoldNoPictureAndEachEmissionReadsItsVouchersOwn)
{
    ASSERT_TRUE(dm_->ObtenerProcesadas({.talonario = 1}));
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    const infra::ModeloDatos* listas[] = {&dm_->ADOQPendientes(), &p};
    for (const infra::ModeloDatos* lista : listas) {
        ASSERT_FALSE(lista->vacio());
        EXPECT_EQ(lista->indice("img_typ"), -1);
        EXPECT_EQ(lista->indice("asc_anexo5"), -1);
    }
    ASSERT_GE(p.filas(), 2);
    p.asignar(0, "seleccion", true);
    p.asignar(1, "seleccion", true);
    cargarTalonario(true);
    const QString perdido = p.valor(0, "N_Comp").toString();
    const QString emitido = p.valor(1, "N_Comp").toString();
    const QString eMail = p.valor(1, "e_mail").toString();
    ASSERT_FALSE(eMail.isEmpty());

    // Changed after the list was read: the emission must print and mail these.
    ejecutar("UPDATE gva12de SET IMG_TYP = replace(IMG_TYP, '>FACTURA<', '>RELEIDA<'), "
             "ASC_ANEXO5 = replace(ASC_ANEXO5, 'LITORAL', 'RELEIDO') WHERE T_COMP = 'FAC' AND N_COMP = '" +
             emitido + "'");
    const QString imagen = valor("SELECT IMG_TYP FROM gva12de", emitido);
    ASSERT_TRUE(imagen.contains(">RELEIDA<"));
    ASSERT_TRUE(valor("SELECT ASC_ANEXO5 FROM gva12de", emitido).contains("RELEIDO"));
    ejecutar("DELETE FROM gva12de WHERE T_COMP = 'FAC' AND N_COMP = '" + perdido + "'");
    const Contadores antes = contadores(emitido);

    EXPECT_TRUE(dm_->EmitirSeleccionados());

    const store::ResumenCorrida& r = dm_->UltimoResumen();
    EXPECT_EQ(r.impresos, 1);
    EXPECT_EQ(r.enviados, 1);
    EXPECT_EQ(r.fallasImpresion, 1);
    EXPECT_EQ(r.fallasCorreo, 1);
    const QString motivo =
        QStringLiteral("no se pudieron leer sus datos de impresión: su imagen ya no está en la base de datos");
    EXPECT_EQ(r.atencion, (QStringList{"FAC " + perdido + ": no se imprimió, " + motivo,
                                       "FAC " + perdido + ": no se envió por correo, " + motivo}));

    // Every copy of the stored picture on paper, copy 1 in the mail, the annex as stored.
    ASSERT_EQ(impresos().size(), 1);
    EXPECT_TRUE(impresos()[0].endsWith("FAC" + emitido + ".pdf")) << impresos()[0].toStdString();
    EXPECT_EQ(paginasPdf(impreso()), copias(imagen));
    EXPECT_TRUE(testsupport::Ejecutar("pdftotext", {impresos()[0], "-"}).contains("RELEIDA"));
    const QList<ServidorSmtp::Mensaje> mensajes = smtp_->mensajes();
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes[0].para, QStringList{eMail});
    ASSERT_EQ(mensajes[0].adjuntos.size(), 4);
    EXPECT_EQ(mensajes[0].adjuntos[1].nombre, "FAC" + emitido + ".pdf");
    EXPECT_EQ(paginasPdf(mensajes[0].adjuntos[1].datos), copias(emission::ExtraerPrimeraCopia(imagen)));
    const QString correo = entorno_.raiz() + QStringLiteral("/correo.pdf");
    QFile f(correo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(mensajes[0].adjuntos[1].datos);
    f.close();
    EXPECT_TRUE(testsupport::Ejecutar("pdftotext", {correo, "-"}).contains("RELEIDA"));
    EXPECT_TRUE(mensajes[0].adjuntos[0].nombre.startsWith("CAB_ORIG_EMISOR"));
    EXPECT_TRUE(mensajes[0].adjuntos[0].datos.contains("RELEIDO"));
    EXPECT_EQ(contadores(emitido).impresiones, antes.impresiones + 1);
    EXPECT_EQ(contadores(emitido).correos.trimmed().toInt(), antes.correos.trimmed().toInt() + 1);
    EXPECT_EQ(temporales(), QStringList());
}

// "Probar correo": a short message to the company's own address through its server, and what the
// server said, or why it did not take it, in words for the user; the password never shows.
TEST_F(Emision, TheTestMailGoesToTheCompanysOwnAddressWithTheServersAnswer)
{
    const PuertoCerrado cerrado;
    const QString origen = uno("SELECT ORI_MAIL FROM gva16").toString();
    const QString usuario = uno("SELECT USU_MAIL FROM gva16").toString();
    const QString clave = uno("SELECT CLAVE_MAIL FROM gva16").toString();
    const QString otraClave = QStringLiteral("Otra.2024");
    const QString servidor = QStringLiteral("127.0.0.1:%1, con STARTTLS");
    struct Caso {
        const char* nombre;
        QString cambio;  // on gva16
        int puerto;      // 0: the test's server
        QString para;    // empty: nothing is sent
        QString remitente;
        QString texto;  // the start of what the user is told; %1 the server, %2 the sender's address
    };
    // clang-format off
    const Caso casos[] = {
        {"a la dirección de origen", "ORI_MAIL = 'Administración <administracion@example.com>'", 0,
         "administracion@example.com", "Administración",
         "El servidor SMTP (%1) aceptó el mensaje de prueba para %2.\r\nRespuesta del servidor: 250 2.0.0 Recibido "
         "el mensaje "},
        {"sin origen, a la del usuario", "ORI_MAIL = ''", 0, usuario, "Empresa de prueba",
         "El servidor SMTP (%1) aceptó el mensaje de prueba para %2.\r\nRespuesta del servidor: 250 2.0.0 Recibido "
         "el mensaje "},
        {"servidor que no atiende", {}, cerrado.puerto(), {}, {},
         "No se pudo enviar el mensaje de prueba a %2 por el servidor SMTP (%1):\r\nSe ha producido un error al "
         "conectarse al servidor SMTP."},
        {"clave rechazada", "CLAVE_MAIL = '" + QString::fromLatin1(otraClave.toLatin1().toHex()) + "'", 0, {}, {},
         "No se pudo enviar el mensaje de prueba a %2 por el servidor SMTP (%1):\r\n"},
        {"sin usuario", "USU_MAIL = ''", 0, {}, {},
         "El correo de la empresa no está configurado: los parámetros de ventas deben tener el servidor SMTP y el "
         "usuario de correo."},
    };
    // clang-format on
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ejecutar("UPDATE gva16 SET ORI_MAIL = '" + origen + "', USU_MAIL = '" + usuario + "', CLAVE_MAIL = '" + clave +
                 "'");
        if (!c.cambio.isEmpty())
            ejecutar("UPDATE gva16 SET " + c.cambio);
        dm_->ObtenerCuitEmpresa();
        const int puerto = c.puerto ? c.puerto : smtp_->puerto();
        dm_->setPuertoSmtp(puerto);
        const qsizetype recibidos = smtp_->mensajes().size();
        const qsizetype lineas = log().size();
        QString texto;

        EXPECT_EQ(dm_->ProbarCorreo(texto), !c.para.isEmpty());

        const QString esperado =
            c.texto.contains(u'%') ? c.texto.arg(servidor.arg(puerto), c.para.isEmpty() ? origen : c.para) : c.texto;
        EXPECT_TRUE(texto.startsWith(esperado)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(kClave) || texto.contains(otraClave)) << texto.toStdString();
        const QStringList escritas = log().mid(lineas);
        const bool intentado = !c.cambio.startsWith("USU_MAIL");
        EXPECT_EQ(escritas.contains("INICIO | TdmFacturaElectronicaAR.ProbarCorreo"), intentado);
        EXPECT_EQ(escritas.filter("#EXCEP | TdmFacturaElectronicaAR.ProbarCorreo: ").size(),
                  intentado && c.para.isEmpty() ? 1 : 0);
        if (c.para.isEmpty()) {
            EXPECT_EQ(smtp_->mensajes().size(), recibidos);
            continue;
        }
        const QList<ServidorSmtp::Mensaje> mensajes = smtp_->mensajes();
        ASSERT_EQ(mensajes.size(), recibidos + 1);
        const ServidorSmtp::Mensaje& m = mensajes.last();
        EXPECT_EQ(texto, esperado + QString::number(mensajes.size()));
        EXPECT_EQ(m.para, QStringList{c.para});
        EXPECT_EQ(m.direccionDe, c.para);
        EXPECT_EQ(m.nombreDe, c.remitente);
        EXPECT_EQ(m.usuario, kUsuario);
        EXPECT_TRUE(m.cifrado);
        EXPECT_EQ(m.asunto, "Prueba de correo de comprobantes electrónicos Empresa de prueba");
        EXPECT_TRUE(m.cuerpo.contains("Administración de comprobantes electrónicos de Empresa de prueba"))
            << m.cuerpo.toStdString();
        EXPECT_TRUE(m.cuerpo.contains(servidor.arg(puerto))) << m.cuerpo.toStdString();
        EXPECT_TRUE(m.adjuntos.isEmpty());
        EXPECT_EQ(m.defectos, QStringList());
    }
    EXPECT_FALSE(logCompleto().contains(kClave) || logCompleto().contains(otraClave));
}

// The books' choices handed to a run decide, whatever the book table says meanwhile.
TEST_F(Emision, TheRunFollowsTheBooksChoicesItIsGiven)
{
    const QString nComp = QStringLiteral("A000100000005");
    autorizar(nComp);
    const int fila = filaTalonario(1);
    ASSERT_GE(fila, 0);
    store::DestinosTalonarios destinos = store::DestinosTalonarios::De(dm_->dxMDTalonarios());
    ASSERT_TRUE(destinos.Buscar(1));
    ASSERT_TRUE(destinos.Buscar(1)->imprime);
    std::vector<store::DestinoTalonario> libros = destinos.libros();
    for (store::DestinoTalonario& d : libros)
        d.imprime = d.correo = false;
    const Contadores antes = contadores(nComp);

    int rechazados = -1;
    EXPECT_TRUE(dm_->ObtenerCAE(true, rechazados, store::DestinosTalonarios(libros)));

    const auto sinCambios = [&] {
        const Contadores despues = contadores(nComp);
        EXPECT_EQ(despues.impresiones, antes.impresiones);
        EXPECT_EQ(despues.correos.trimmed().toInt(), antes.correos.trimmed().toInt());
    };
    EXPECT_TRUE(impreso().isEmpty());
    EXPECT_TRUE(smtp_->mensajes().isEmpty());
    sinCambios();
    EXPECT_EQ(forzados().filter("EmitirComprobanteConCae"),
              (QStringList{"FORZADO | EmitirComprobanteConCae: No se imprime porque el talonario: 1 no tiene el tilde "
                           "en pantalla",
                           "FORZADO | EmitirComprobanteConCae: No se envia por correo porque el talonario: 1 no tiene "
                           "el tilde en pantalla"}));
    // The table still holds what the grid showed.
    EXPECT_TRUE(dm_->dxMDTalonarios().valor(fila, "Imprime").toBool());

    // Re-emission with a book the run was not given: nothing for that voucher.
    ASSERT_TRUE(dm_->ObtenerProcesadas({.tipo = "FAC", .desde = nComp, .hasta = nComp}));
    dm_->SeleccionarTodos(true);
    cargarTalonario(true);
    EXPECT_TRUE(dm_->EmitirSeleccionados(store::DestinosTalonarios()));
    EXPECT_TRUE(impreso().isEmpty());
    EXPECT_TRUE(smtp_->mensajes().isEmpty());
    sinCambios();
}

// An unreachable server, or one that would get the password in plain text: each voucher
// costs one log line, is told, stays not mailed, and the batch goes on.
TEST_F(Emision, AMailServerThatCannotTakeTheMailIsLoggedAndTheBatchGoesOn)
{
    PuertoCerrado cerrado;
    ServidorSmtp sinTls(entorno_.raiz() + QStringLiteral("/sintls"), kUsuario, kClave, true);
    ASSERT_TRUE(sinTls.iniciado()) << sinTls.error().toStdString();
    const std::pair<int, QString> casos[] = {
        {cerrado.puerto(), "Se ha producido un error al conectarse al servidor SMTP."},
        {sinTls.puerto(), "El servidor SMTP no ofrece una conexión cifrada (STARTTLS)"},
    };
    for (const auto& [puerto, motivo] : casos) {
        SCOPED_TRACE(motivo.toStdString());
        dm_->setPuertoSmtp(puerto);
        ASSERT_TRUE(dm_->ObtenerProcesadas({.talonario = 1}));
        store::ModeloProcesados& p = dm_->dxMDProcesados();
        ASSERT_GE(p.filas(), 2);
        p.asignar(0, "seleccion", true);
        p.asignar(1, "seleccion", true);
        cargarTalonario(true);
        const QString a = p.valor(0, "N_Comp").toString();
        const QString b = p.valor(1, "N_Comp").toString();
        const Contadores antesA = contadores(a), antesB = contadores(b);
        const qsizetype fallasAntes = forzados().size();

        EXPECT_NO_THROW(EXPECT_TRUE(dm_->EmitirSeleccionados()));

        // Both printed; neither counted as mailed, since no server took the message.
        for (const auto& [nComp, antes] : {std::pair{a, antesA}, std::pair{b, antesB}}) {
            EXPECT_EQ(contadores(nComp).impresiones, antes.impresiones + 1) << nComp.toStdString();
            EXPECT_EQ(contadores(nComp).correos, antes.correos) << nComp.toStdString();
        }
        const QStringList fallas = forzados().mid(fallasAntes);
        EXPECT_EQ(fallas.filter("#EXCEP | TdmFacturaElectronicaAR.EnviarCorreo: " + motivo).size(), 2)
            << fallas.join('\n').toStdString();
        const store::ResumenCorrida& r = dm_->UltimoResumen();
        EXPECT_EQ(std::tuple(r.impresos, r.enviados, r.fallasImpresion, r.fallasCorreo), std::tuple(2, 0, 0, 2));
        // Each voucher named with the server's reason; a reason they share, once for both.
        const QString atencion = r.atencion.join(u'\n');
        EXPECT_LE(r.atencion.size(), 2);
        for (const QString& nComp : {a, b})
            EXPECT_TRUE(atencion.contains("FAC " + nComp)) << atencion.toStdString();
        EXPECT_TRUE(atencion.contains(": no se envió por correo (" + motivo)) << atencion.toStdString();
        EXPECT_TRUE(r.Texto().contains("No se pudieron enviar por correo: 2.")) << r.Texto().toStdString();
        EXPECT_EQ(temporales(), QStringList());
    }
    EXPECT_EQ(sinTls.logins(), QStringList());
    EXPECT_FALSE(log().join('\n').contains(kClave));
}

// A book whose printer is not installed here: nothing printed anywhere else, not counted,
// told with the printer's name and what to do, and the mail still goes out.
TEST_F(Emision, AMissingPrinterIsNotCountedAndIsToldAndTheMailGoesOut)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    dm_->CargarTalonario(false);  // book 1 prints on "EPSON-LX350", a queue this computer lacks
    const Contadores antes = contadores(nComp);

    store::ResultadoEmision r;
    EXPECT_NO_THROW(r = emitir(nComp, "cliente@example.com"));

    const QStringList fallas = forzados();
    ASSERT_EQ(fallas.size(), 1) << fallas.join('\n').toStdString();
    EXPECT_TRUE(fallas[0].startsWith("#EXCEP | EmitirComprobante")) << fallas[0].toStdString();
    EXPECT_EQ(smtp_->mensajes().size(), 1);
    EXPECT_EQ(contadores(nComp).impresiones, antes.impresiones);
    EXPECT_EQ(contadores(nComp).correos.trimmed().toInt(), antes.correos.trimmed().toInt() + 1);
    EXPECT_EQ(r.impresion, store::ResultadoEmision::Paso::Fallido);
    EXPECT_EQ(r.correo, store::ResultadoEmision::Paso::Hecho);
    ASSERT_EQ(r.motivos.size(), 1);
    EXPECT_EQ(r.motivos[0], "no se imprimió en EPSON-LX350: la impresora \"EPSON-LX350\" no está instalada en este "
                            "equipo; elija una impresora instalada con el botón \"...\" de la columna \"Impresora\", "
                            "o pida que se instale con ese nombre");
    EXPECT_EQ(impresos(), QStringList());
    EXPECT_EQ(temporales(), QStringList());
}

// A printer that fails the job (here a folder that is gone): not counted, no file left.
TEST_F(Emision, AFailedPrintJobIsNotCountedAndLeavesNoFile)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    cargarTalonario(false);
    dm_->dxMDTalonarios().asignar(filaTalonario(1), store::kCampoCarpeta, impresos_ + QStringLiteral("/no/existe"));
    const Contadores antes = contadores(nComp);
    const store::ResultadoEmision r = emitir(nComp, QString());
    EXPECT_EQ(r.impresion, store::ResultadoEmision::Paso::Fallido);
    ASSERT_EQ(r.motivos.size(), 1);
    EXPECT_TRUE(r.motivos[0].contains("no existe la carpeta")) << r.motivos[0].toStdString();
    EXPECT_EQ(contadores(nComp), antes);
    EXPECT_EQ(impresos(), QStringList());
}

// Each voucher printed to files is a file of its own, named by its type and number, and no
// file is ever written over.
TEST_F(Emision, EachVoucherPrintedToFilesIsAFileOfItsOwn)
{
    ASSERT_TRUE(dm_->ObtenerProcesadas({.talonario = 1}));
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    ASSERT_GE(p.filas(), 2);
    p.asignar(0, "seleccion", true);
    p.asignar(1, "seleccion", true);
    cargarTalonario(true);
    const QString a = p.valor(0, "N_Comp").toString(), b = p.valor(1, "N_Comp").toString();
    ASSERT_TRUE(dm_->EmitirSeleccionados());
    ASSERT_TRUE(dm_->EmitirSeleccionados());
    const QString dir = impresos_ + u'/';
    EXPECT_EQ(impresos(), QStringList({dir + "FAC" + a + " (2).pdf", dir + "FAC" + a + ".pdf",
                                       dir + "FAC" + b + " (2).pdf", dir + "FAC" + b + ".pdf"}));
    for (const QString& f : impresos()) {
        QFile archivo(f);
        ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
        const QByteArray datos = archivo.readAll();
        EXPECT_TRUE(datos.startsWith("%PDF")) << f.toStdString();
        EXPECT_GT(paginasPdf(datos), 0) << f.toStdString();
    }
    EXPECT_EQ(dm_->UltimoResumen().impresos, 2);
}

// A print to files belongs to the book and the run it was chosen for: another book's vouchers
// and a later run never go into its folder.
TEST_F(Emision, APrintToFilesChoiceServesOnlyItsBookAndRun)
{
    ASSERT_TRUE(dm_->ObtenerProcesadas({}));
    store::ModeloProcesados& p = dm_->dxMDProcesados();
    QSet<int> libros;
    for (int i = 0; i < p.filas(); ++i) {
        const int libro = p.valor(i, "talonario").toInt();
        if (libros.size() < 2 && !libros.contains(libro)) {
            libros.insert(libro);
            p.asignar(i, "seleccion", true);
        }
    }
    ASSERT_EQ(libros.size(), 2);
    dm_->CargarTalonario(true);
    infra::ModeloDatos& t = dm_->dxMDTalonarios();
    ASSERT_EQ(t.filas(), 2);
    for (int i = 0; i < 2; ++i) {
        t.asignar(i, "Imprime", true);
        t.asignar(i, "Mail", false);
    }
    t.asignar(0, store::kCampoCarpeta, impresos_);  // the other book keeps its missing printer
    const int conArchivo = t.valor(0, "Talonario").toInt();
    ASSERT_TRUE(dm_->EmitirSeleccionados());
    ASSERT_EQ(impresos().size(), 1);
    const store::ResumenCorrida& r = dm_->UltimoResumen();
    EXPECT_EQ(std::tuple(r.impresos, r.fallasImpresion), std::tuple(1, 1));
    ASSERT_EQ(r.atencion.size(), 1);
    EXPECT_TRUE(r.atencion[0].contains("no está instalada")) << r.atencion[0].toStdString();
    for (int i = 0; i < p.filas(); ++i) {
        if (p.Seleccionado(i) && p.valor(i, "talonario").toInt() == conArchivo) {
            EXPECT_TRUE(
                impresos()[0].endsWith(p.valor(i, "T_comp").toString() + p.valor(i, "N_Comp").toString() + ".pdf"));
        }
    }

    // The next run starts from the books as stored: nothing goes to that folder any more.
    dm_->CargarTalonario(true);
    ASSERT_TRUE(dm_->EmitirSeleccionados());
    EXPECT_EQ(impresos().size(), 1);
    EXPECT_EQ(dm_->UltimoResumen().impresos, 0);
}

// The mail went out but its counter cannot be written: told as such, never as not sent.
TEST_F(Emision, ACounterThatCannotBeWrittenIsToldAndTheEmissionEnds)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    cargarTalonario(false);
    dm_->dxMDTalonarios().asignar(filaTalonario(1), "Imprime", false);
    ejecutar("CREATE TRIGGER sin_cambios BEFORE UPDATE ON gva12de BEGIN SELECT RAISE(ABORT, 'sin permiso'); END");
    store::ResultadoEmision r;
    EXPECT_NO_THROW(r = emitir(nComp, "cliente@example.com"));
    EXPECT_EQ(smtp_->mensajes().size(), 1);
    EXPECT_EQ(r.correo, store::ResultadoEmision::Paso::Hecho);
    ASSERT_EQ(r.motivos.size(), 1);
    EXPECT_TRUE(r.motivos[0].startsWith(
        "se envió por correo a cliente@example.com, pero no se pudo registrar en la base de datos: "))
        << r.motivos[0].toStdString();
    EXPECT_TRUE(log().filter("#EXCEP | TdmFacturaElectronicaAR.AuditarCorreo:").size() == 1)
        << log().join('\n').toStdString();
}

// The working folder becomes unusable in the middle of a range (a full or read-only disk; here
// a file takes its place, which stops even root): every voucher still gets its CAE, and each
// one that could not be mailed is told and stays to be mailed.
TEST_F(Emision, AnUnusableWorkingFolderDuringARangeFailsOnlyTheMailOfEachVoucher)
{
    guion_->FEAutRequest({.cae = "74000000000011", .fechaVto = "20240301"});
    const QString apartado = trabajo_ + QStringLiteral(".apartado");
    // The folder goes once the first voucher, alone in its request, was mailed beside the run.
    dm_->setComprobantesPorPedido(1);
    dm_->OnProgreso = [&](int, int actual, int) {
        if (actual != 1)
            return;
        esperarCorreo();
        ASSERT_TRUE(QDir().rename(trabajo_, apartado));
        QFile enSuLugar(trabajo_);
        ASSERT_TRUE(enSuLugar.open(QIODevice::WriteOnly));
    };
    const auto restaurar = qScopeGuard([&] {
        dm_->OnProgreso = nullptr;
        if (QFileInfo(apartado).isDir()) {
            QFile::remove(trabajo_);
            QDir().rename(apartado, trabajo_);
        }
    });
    const QStringList rango = columna("SELECT d.N_COMP FROM gva12de d WHERE d.T_COMP = 'FAC' AND d.N_COMP LIKE "
                                      "'A0001%' AND d.ESTADO_DE IN ('', 'P', 'R') ORDER BY d.N_COMP");
    ASSERT_GE(rango.size(), 2);
    QString mensaje;
    EXPECT_NO_THROW(dm_->ObtenerCAERango("FAC", rango.first(), rango.last(), mensaje));

    EXPECT_EQ(dm_->UltimoResultado().autorizados, rango.size()) << mensaje.toStdString();
    EXPECT_TRUE(dm_->UltimoResultado().TodosAutorizados());
    // The range takes the books as stored: their printer is not installed here.
    const store::ResumenCorrida& r = dm_->UltimoResumen();
    EXPECT_EQ(r.fallasImpresion, rango.size());
    EXPECT_EQ(r.enviados + r.fallasCorreo, rango.size());
    EXPECT_GE(r.fallasCorreo, rango.size() - 1);
    // Each shared reason once, naming its vouchers: the missing printer for all, the folder for
    // all but the first.
    ASSERT_EQ(r.atencion.size(), 2) << r.atencion.join('\n').toStdString();
    QStringList todos, menosElPrimero;
    for (const QString& nComp : rango)
        todos << "FAC " + nComp;
    menosElPrimero = todos.mid(1);
    EXPECT_TRUE(r.atencion[0].startsWith(todos.join(", ") + ": no se imprimió en EPSON-LX350: "))
        << r.atencion[0].toStdString();
    EXPECT_TRUE(r.atencion[1].startsWith(menosElPrimero.join(", ") +
                                         ": no se envió por correo (No se pudo crear la carpeta temporal del envío"))
        << r.atencion[1].toStdString();
    EXPECT_TRUE(mensaje.startsWith("Se generaron las facturas desde el número")) << mensaje.toStdString();
    EXPECT_TRUE(mensaje.contains(r.atencion.value(0))) << mensaje.toStdString();
    // Each voucher that was not mailed is left for "Enviar a".
    for (const QString& nComp : rango)
        EXPECT_EQ(contadores(nComp).correos.trimmed().toInt() > 0, r.enviados > 0 && nComp == rango.first())
            << nComp.toStdString();
}

// The demo's first three FAC A 0001 vouchers still pending, in number order, in view alone and
// each sent in a request of its own; their books print to files.
QStringList Emision::tresPendientes()
{
    QStringList rango = columna("SELECT d.N_COMP FROM gva12de d WHERE d.T_COMP = 'FAC' AND d.N_COMP LIKE "
                                "'A0001%' AND d.ESTADO_DE IN ('', 'P', 'R') ORDER BY d.N_COMP")
                            .mid(0, 3);
    if (rango.size() < 3)
        return {};
    dm_->setComprobantesPorPedido(1);
    guion_->FEAutRequest({.cae = "74000000000011", .fechaVto = "20240301"});
    dm_->ADOQPendientes().FiltrarRango("FAC", rango.first(), rango.last());
    cargarTalonario(false);
    return rango;
}

// The authorized vouchers are printed and mailed beside the run: after its first answer the run
// waits here for that voucher's mail, which could never come if the emission waited for the run.
TEST_F(Emision, TheAuthorizedAreEmittedWhileTheNextRequestsGo)
{
    const QStringList rango = tresPendientes();
    ASSERT_EQ(rango.size(), 3);
    std::map<QString, Contadores> antes;
    for (const QString& nComp : rango)
        antes[nComp] = contadores(nComp);
    bool mientras = false;
    int pedidosHechos = -1;
    QList<QPair<int, int>> avances;
    dm_->OnProgreso = [&](int, int actual, int) {
        if (actual != 1)
            return;
        mientras = esperarCorreo() == 1;
        pedidosHechos = guion_->Cantidad("FEAutRequest");
    };
    dm_->OnEmision = [&](int aEmitir, int emitidos) { avances << qMakePair(aEmitir, emitidos); };
    const auto soltar = qScopeGuard([&] {
        dm_->OnProgreso = nullptr;
        dm_->OnEmision = nullptr;
    });
    int rechazados = -1;
    ASSERT_TRUE(dm_->ObtenerCAE(true, rechazados));

    EXPECT_TRUE(mientras);
    EXPECT_EQ(pedidosHechos, 1);
    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 3);
    // Counted exactly once each, as the printer and the server took them.
    const store::ResumenCorrida& r = dm_->UltimoResumen();
    EXPECT_EQ(r.autorizados, 3);
    EXPECT_EQ(r.impresos, 3);
    EXPECT_EQ(r.enviados, 3);
    EXPECT_EQ(smtp_->mensajes().size(), 3);
    EXPECT_EQ(impresos().size(), 3);
    for (const QString& nComp : rango) {
        EXPECT_EQ(contadores(nComp).impresiones, antes[nComp].impresiones + 1) << nComp.toStdString();
        EXPECT_EQ(contadores(nComp).correos.trimmed().toInt(), antes[nComp].correos.trimmed().toInt() + 1)
            << nComp.toStdString();
    }
    // The window is told the emission's advance up to its end.
    ASSERT_FALSE(avances.isEmpty());
    EXPECT_EQ(avances.last(), qMakePair(3, 3));
    EXPECT_EQ(forzados().filter("#EXCEP"), QStringList());
}

// Cancelling sends nothing more: the vouchers not sent stay pending as they were, and the one
// already authorized is still printed and mailed.
TEST_F(Emision, CancellingSendsNoMoreAndTheAuthorizedAreStillEmitted)
{
    const QStringList rango = tresPendientes();
    ASSERT_EQ(rango.size(), 3);
    std::map<QString, QString> estados;
    for (const QString& nComp : rango)
        estados[nComp] = valor("SELECT ESTADO_DE FROM gva12de", nComp);
    const Contadores antes = contadores(rango.first());
    dm_->OnProgreso = [&](int, int actual, int) {
        if (actual == 1)
            dm_->CancelarCorrida();
    };
    const auto soltar = qScopeGuard([&] { dm_->OnProgreso = nullptr; });
    int rechazados = -1;
    ASSERT_TRUE(dm_->ObtenerCAE(true, rechazados));

    EXPECT_EQ(guion_->Cantidad("FEAutRequest"), 1);
    EXPECT_EQ(valor("SELECT ESTADO_DE FROM gva12de", rango[0]), "A");
    EXPECT_EQ(contadores(rango[0]).impresiones, antes.impresiones + 1);
    EXPECT_EQ(contadores(rango[0]).correos.trimmed().toInt(), antes.correos.trimmed().toInt() + 1);
    EXPECT_EQ(smtp_->mensajes().size(), 1);
    for (const QString& nComp : rango.mid(1))
        EXPECT_EQ(valor("SELECT ESTADO_DE FROM gva12de", nComp), estados[nComp]) << nComp.toStdString();
    const store::ResumenCorrida& r = dm_->UltimoResumen();
    EXPECT_EQ(r.autorizados, 1);
    EXPECT_EQ(r.noEnviados, 2);
    EXPECT_EQ(rechazados, 0);
    EXPECT_TRUE(r.Texto().contains("la corrida se canceló")) << r.Texto().toStdString();
    // The next run starts afresh and sends them.
    dm_->OnProgreso = nullptr;
    dm_->ADOQPendientes().FiltrarRango("FAC", rango[1], rango[2]);
    ASSERT_TRUE(dm_->ObtenerCAE(true, rechazados));
    EXPECT_EQ(dm_->UltimoResumen().autorizados, 2) << dm_->UltimoResumen().Texto().toStdString();
}

// A voucher the authority has just authorized is printed with the answer it carries: its CAE
// and expiry are not read back from the database.
TEST_F(Emision, AJustAuthorizedVoucherIsPrintedWithTheAnswerItCarries)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->AbrirPendientes();
    cargarTalonario(false);
    store::Comprobante c = store::ComprobantePendiente(
        dm_->ADOQPendientes(), BaseStore::fila(dm_->ADOQPendientes(), QStringLiteral("FAC"), nComp));
    ASSERT_EQ(valor("SELECT CAICAE FROM gva12", nComp).trimmed(), QString());
    c.cae = QStringLiteral("75123456789012");
    c.vencimientoCae = QDate(2024, 3, 9);
    c.estado = store::EstadoComprobante::Autorizado;
    const store::DestinosTalonarios libros = store::DestinosTalonarios::De(dm_->dxMDTalonarios());
    const store::ResultadoEmision r = dm_->Emision().EmitirRespuesta(c, libros.Buscar(c.talonario));
    EXPECT_EQ(r.impresion, store::ResultadoEmision::Paso::Hecho) << r.motivos.join('\n').toStdString();
    ASSERT_EQ(impresos().size(), 1);
    const QString texto = testsupport::Ejecutar("pdftotext", {impresos()[0], "-"});
    EXPECT_TRUE(texto.contains("75123456789012")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("09/03/2024")) << texto.toStdString();
    // The QR too, read back from the paper.
    const QStringList png = testsupport::RasterizarPdf(impresos()[0], 300, entorno_.raiz() + QStringLiteral("/mem"));
    ASSERT_FALSE(png.isEmpty());
    bool conCae = false;
    for (const QString& leido : testsupport::LeerCodigos(png[0]))
        if (leido.startsWith("https://www.afip.gob.ar/fe/qr/?p="))
            conCae = QString::fromUtf8(QByteArray::fromBase64(leido.mid(33).toLatin1())).contains("75123456789012");
    EXPECT_TRUE(conCae);
}

// The files of one emission, seen just before its PDF: where they live; and a PDF that cannot be
// written, for a folder stands where its file should go.
class EmisionObservada : public Emision {
protected:
    void SetUp() override
    {
        Emision::SetUp();
        antesDelPdf_ = [this](const QString& pdf) {
            const QFileInfo info(pdf);
            carpetas << info.absolutePath();
            permisos << QFileInfo(info.absolutePath()).permissions();
            anexos << QDir(info.absolutePath()).entryList(QDir::Files);
            if (fallarPdf)
                QDir().mkpath(pdf);
        };
    }
    bool fallarPdf = false;
    QStringList carpetas;
    QList<QFile::Permissions> permisos;
    QList<QStringList> anexos;
};

// Each emission writes in a folder of its own that only this user can open: two processes
// mailing at once never mix or delete each other's files.
TEST_F(EmisionObservada, EachEmissionWritesInAPrivateFolderOfItsOwn)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    cargarTalonario(false);
    emitir(nComp, "cliente@example.com");
    emitir(nComp, "otro@example.com");
    ASSERT_EQ(carpetas.size(), 2);
    EXPECT_NE(carpetas[0], carpetas[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(QFileInfo(carpetas[i]).absolutePath(), QFileInfo(trabajo_).absoluteFilePath());
        // 0700: the owner's alone.
        EXPECT_EQ(int(permisos[i] & 0x7077), 0x7000);
        EXPECT_EQ(anexos[i].size(), 3) << anexos[i].join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(carpetas[i]));
    }
    EXPECT_EQ(smtp_->mensajes().size(), 2);
    EXPECT_EQ(QDir(trabajo_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A PDF that could not be rendered whole is never mailed, nor counted as mailed: a later
// "Enviar a" sends it.
TEST_F(EmisionObservada, AFailedRenderMailsNothingAndLeavesTheVoucherToSend)
{
    const QString nComp = QStringLiteral("A000100000005");
    dm_->ADOQPendientes().FiltrarComprobante("FAC", nComp);
    cargarTalonario(false);
    const Contadores antes = contadores(nComp);
    fallarPdf = true;
    EXPECT_NO_THROW(emitir(nComp, "cliente@example.com"));
    EXPECT_TRUE(smtp_->mensajes().isEmpty());
    EXPECT_EQ(contadores(nComp).impresiones, antes.impresiones + 1);
    EXPECT_EQ(contadores(nComp).correos.trimmed(), antes.correos.trimmed());
    EXPECT_EQ(forzados().filter("FORZADO"),
              QStringList{"FORZADO | EmitirComprobanteConCae: No se envia por correo el comprobante FAC "
                          "A000100000005 porque no se pudo generar su PDF"});
    EXPECT_EQ(QDir(trabajo_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    fallarPdf = false;
    emitir(nComp, "cliente@example.com");
    EXPECT_EQ(smtp_->mensajes().size(), 1);
    EXPECT_EQ(contadores(nComp).correos.trimmed().toInt(), antes.correos.trimmed().toInt() + 1);
}

// "Enviar a" in two processes of one installation would print and mail the same vouchers twice.
TEST_F(Emision, OneEmissionAtATimePerInstallation)
{
    ASSERT_TRUE(dm_->ObtenerProcesadas({.talonario = 1}));
    dm_->dxMDProcesados().asignar(0, "seleccion", true);
    cargarTalonario(true);
    const QString nComp = dm_->dxMDProcesados().valor(0, "N_Comp").toString();
    const Contadores antes = contadores(nComp);
    {
        store::BloqueoCae otroProceso(trabajo_, store::BloqueoCae::Tipo::Emision);
        ASSERT_TRUE(otroProceso.Tomar());
        try {
            dm_->EmitirSeleccionados();
            ADD_FAILURE() << "no error";
        } catch (const infra::Exception& e) {
            EXPECT_EQ(e.message(),
                      "Hay un envío de comprobantes en curso; espere a que termine para volver a empezar.");
        }
        EXPECT_EQ(contadores(nComp), antes);
        EXPECT_TRUE(impreso().isEmpty());
        EXPECT_FALSE(dm_->EnProceso());
    }
    // A CAE run elsewhere does not stop an emission.
    store::BloqueoCae cae(trabajo_);
    ASSERT_TRUE(cae.Tomar());
    EXPECT_TRUE(dm_->EmitirSeleccionados());
    EXPECT_EQ(contadores(nComp).impresiones, antes.impresiones + 1);
}

// The renderer's own failure is reported, and no file is left that could be taken for the voucher.
TEST_F(Emision, APdfThatCannotBeWrittenIsReportedAndRemoved)
{
    const QString imagen = valor("SELECT IMG_TYP FROM gva12de", QStringLiteral("A000100000005"));
    const QString bien = trabajo_ + QStringLiteral("/bien.pdf");
    EXPECT_TRUE(store::EmisionComprobante::Renderizar(store::EmisionComprobante::kPdf, bien, imagen, {}, {}, {}, {}));
    EXPECT_TRUE(QFile::exists(bien));
    const QString mal = trabajo_ + QStringLiteral("/no/existe/mal.pdf");
    EXPECT_FALSE(store::EmisionComprobante::Renderizar(store::EmisionComprobante::kPdf, mal, imagen, {}, {}, {}, {}));
    EXPECT_FALSE(QFile::exists(mal));
    EXPECT_EQ(forzados().filter("#EXCEP").size(), 1) << forzados().join('\n').toStdString();
}

// The authority's QR of the printed voucher read back from the paper: the JSON behind its URL
// holds the voucher's stored values, at the place its book is given.
struct CasoQr {
    const char* nombre;
    const char* nComp;   // FAC
    const char* cambio;  // run on the demo data first with the voucher's condition as %1, or nullptr
    const char* moneda;  // MonedaExtranjeraAfip, nullptr for the default
    int tipoCmp;
    bool receptor;                    // tipoDocRec and nroDocRec are present
    const char* ubicacion = nullptr;  // UbicacionQrAfip
};

class QrImpreso : public Emision, public ::testing::WithParamInterface<CasoQr> {
protected:
    // Share of dark pixels in the square of `lugar` on a page at `dpi`.
    static double oscuro(const QImage& pagina, const emission::UbicacionQr& lugar, int dpi)
    {
        const auto px = [&](double mm) { return int(mm * dpi / 25.4); };
        int negros = 0, total = 0;
        for (int y = px(lugar.arriba); y < px(lugar.arriba + lugar.lado); ++y)
            for (int x = px(lugar.izquierda); x < px(lugar.izquierda + lugar.lado); ++x, ++total)
                negros += pagina.pixelColor(x, y).lightness() < 128;
        return double(negros) / total;
    }
};

TEST_P(QrImpreso, ReadsBackTheStoredVoucher)
{
    const CasoQr& c = GetParam();
    const QString nComp = QString::fromLatin1(c.nComp);
    const QString donde = QStringLiteral(" WHERE T_COMP = 'FAC' AND N_COMP = '%1'").arg(nComp);
    if (c.cambio)
        ejecutar(QString::fromLatin1(c.cambio).arg(donde));
    if (c.moneda)
        dm_->setMonedaExtranjeraAfip(QString::fromLatin1(c.moneda));
    if (c.ubicacion)
        dm_->setUbicacionQrAfip(QString::fromLatin1(c.ubicacion));
    ASSERT_TRUE(dm_->ObtenerProcesadas({.tipo = "FAC", .desde = nComp, .hasta = nComp}));
    dm_->SeleccionarTodos(true);
    cargarTalonario(true);
    infra::ModeloDatos& t = dm_->dxMDTalonarios();
    ASSERT_EQ(t.filas(), 1);
    const int talonario = t.valor(0, "Talonario").toInt();
    t.asignar(0, "Imprime", true);
    t.asignar(0, "Mail", false);
    ASSERT_TRUE(dm_->EmitirSeleccionados());

    const QStringList png =
        testsupport::RasterizarPdf(impresos().value(0), 300, entorno_.raiz() + QStringLiteral("/qr"));
    ASSERT_FALSE(png.isEmpty());
    const QString prefijo = QStringLiteral("https://www.afip.gob.ar/fe/qr/?p=");
    QString url;
    for (const QString& leido : testsupport::LeerCodigos(png[0]))
        if (leido.startsWith(prefijo))
            url = leido;
    ASSERT_FALSE(url.isEmpty());
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromBase64(url.mid(prefijo.size()).toLatin1())).object();

    const QString cliente = "(SELECT COD_CLIENT FROM gva12" + donde + ")";
    const auto numero = [&](const QString& sql) {
        return uno(sql).toString().remove(QRegularExpression("\\D")).toDouble();
    };
    const bool pesos = uno("SELECT MON_CTE FROM gva12" + donde).toInt() == 1;
    EXPECT_EQ(j.value("ver").toInt(), 1);
    EXPECT_EQ(j.value("fecha").toString(), uno("SELECT FECHA_EMIS FROM gva12" + donde).toString().left(10));
    EXPECT_EQ(j.value("cuit").toDouble(), numero("SELECT CUIT FROM gva16"));
    EXPECT_EQ(j.value("ptoVta").toInt(), nComp.mid(1, 4).toInt());
    EXPECT_EQ(j.value("tipoCmp").toInt(), c.tipoCmp);
    EXPECT_EQ(j.value("nroCmp").toInt(), nComp.mid(5).toInt());
    EXPECT_EQ(j.value("importe").toDouble(), uno("SELECT IMPORTE FROM gva12" + donde).toDouble());
    EXPECT_EQ(j.value("moneda").toString(), pesos ? "PES" : c.moneda ? c.moneda : "DOL");
    EXPECT_EQ(j.value("ctz").toDouble(), pesos ? 1 : uno("SELECT COTIZ FROM gva12" + donde).toDouble());
    EXPECT_EQ(j.contains("tipoDocRec"), c.receptor);
    EXPECT_EQ(j.contains("nroDocRec"), c.receptor);
    if (c.receptor) {
        // The occasional customer's data is the voucher's own (gva38).
        const bool ocasional = uno("SELECT COD_CLIENT FROM gva12" + donde).toString() == "000000";
        const QString receptor =
            ocasional ? "SELECT %1 FROM gva38" + donde : "SELECT %1 FROM gva14 WHERE COD_CLIENT = " + cliente;
        EXPECT_EQ(j.value("tipoDocRec").toInt(), uno(receptor.arg("TIPO_DOC")).toInt());
        EXPECT_EQ(j.value("nroDocRec").toDouble(), numero(receptor.arg(ocasional ? "N_CUIT" : "CUIT")));
    }
    EXPECT_EQ(j.value("tipoCodAut").toString(), "E");
    EXPECT_EQ(j.value("codAut").toDouble(), numero("SELECT CAICAE FROM gva12" + donde));
    EXPECT_EQ(j.size(), c.receptor ? 13 : 11);

    // At the book's place on every copy.
    const emission::UbicacionQr lugar = store::UbicacionesQr(QString::fromLatin1(c.ubicacion)).De(talonario);
    for (const QString& p : png)
        EXPECT_GT(oscuro(QImage(p), lugar, 300), 0.25) << p.toStdString();
    if (c.ubicacion) {
        EXPECT_EQ(oscuro(QImage(png[0]), emission::UbicacionQr(), 300), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, QrImpreso,
    ::testing::Values(
        CasoQr{"APesosConCuit", "A000100000001", nullptr, nullptr, 1, true},
        CasoQr{"AOcasionalEnMonedaExtranjera", "A000100000003", nullptr, "EUR", 1, true},
        CasoQr{"BAConsumidorFinalConDni", "B000100000001", nullptr, nullptr, 6, true, "1=100:100:20; *=15:215:40"},
        CasoQr{"BSinDocumento", "B000100000001",
               "UPDATE gva14 SET CUIT = '' WHERE COD_CLIENT = (SELECT COD_CLIENT FROM gva12%1)", nullptr, 6, false},
        CasoQr{"BEnMonedaExtranjera", "B000100000001", "UPDATE gva12 SET MON_CTE = 2, COTIZ = 1052.5%1", nullptr, 6,
               true, "2=15:215:40"}),
    testsupport::PorNombre());

TEST_F(Emision, AVoucherWithoutCaeCarriesNoQr)
{
    const QString donde = QStringLiteral(" WHERE T_COMP = 'FAC' AND N_COMP = 'A000100000001'");
    const int id = uno("SELECT ID_GVA12 FROM gva12" + donde).toInt();
    EXPECT_FALSE(dm_->Emision().QrDeLaBase(1, id).texto.isEmpty());
    ejecutar("UPDATE gva12 SET CAICAE = '' " + donde);
    EXPECT_TRUE(dm_->Emision().QrDeLaBase(1, id).texto.isEmpty());
}

// A run greets the mail server, encrypts and logs on once: the connection goes from one
// voucher to the next.
TEST_F(Emision, OneConnectionCarriesTheMailsOfARun)
{
    const std::vector<Contadores> antes = antesDeLaCorrida();

    const std::vector<store::ResultadoEmision> r = emitirCorrida(autorizados_, "cliente@example.com");

    ASSERT_EQ(r.size(), 3u);
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].correo, store::ResultadoEmision::Paso::Hecho) << r[i].motivos.join(" ").toStdString();
        EXPECT_EQ(contadores(autorizados_[i]).correos.trimmed().toInt(), antes[i].correos.trimmed().toInt() + 1);
    }
    const QList<ServidorSmtp::Mensaje> mensajes = smtp_->mensajes();
    ASSERT_EQ(mensajes.size(), 3);
    for (qsizetype i = 0; i < mensajes.size(); ++i) {
        EXPECT_TRUE(mensajes[i].cifrado);
        EXPECT_EQ(mensajes[i].usuario, kUsuario);
        EXPECT_EQ(mensajes[i].adjuntos.value(1).nombre, QStringLiteral("FAC%1.pdf").arg(autorizados_[i]));
    }
    EXPECT_EQ(smtp_->logins(), QStringList{"LOGIN facturacion@example.com cifrado"});
}

// A server that closes a connection after each message, or refuses a second message on it,
// still gets every voucher: the next one goes on a new connection.
class ConexionCerrada : public Emision, public ::testing::WithParamInterface<ServidorSmtp::Reuso> {};

TEST_P(ConexionCerrada, EveryVoucherIsMailedOnANewConnection)
{
    ServidorSmtp servidor(entorno_.raiz() + QStringLiteral("/smtp-cierra"), kUsuario, kClave, true,
                          ServidorSmtp::Tls::Starttls, 120, GetParam());
    ASSERT_TRUE(servidor.iniciado()) << servidor.error().toStdString();
    dm_->setPuertoSmtp(servidor.puerto());
    dm_->setOpcionesSmtp({.archivoCa = servidor.archivoCa()});
    const std::vector<Contadores> antes = antesDeLaCorrida();

    // Long enough for the server to have closed the connection.
    const std::vector<store::ResultadoEmision> r =
        emitirCorrida(autorizados_, "cliente@example.com", [](int) { QThread::msleep(200); });

    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].correo, store::ResultadoEmision::Paso::Hecho) << r[i].motivos.join(" ").toStdString();
        EXPECT_EQ(contadores(autorizados_[i]).correos.trimmed().toInt(), antes[i].correos.trimmed().toInt() + 1);
    }
    EXPECT_EQ(servidor.mensajes().size(), 3);
    EXPECT_EQ(servidor.logins().size(), 3);
    EXPECT_EQ(forzados().filter("#EXCEP"), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Servidores, ConexionCerrada,
                         ::testing::Values(ServidorSmtp::Reuso::Corta, ServidorSmtp::Reuso::Rechaza),
                         [](const ::testing::TestParamInfo<ServidorSmtp::Reuso>& caso) {
                             return std::string(caso.param == ServidorSmtp::Reuso::Corta ? "CierraTrasCadaMensaje"
                                                                                         : "RechazaElSegundo");
                         });

// A server gone in the middle of a run fails the mails after it, each told and not counted;
// their prints still go.
TEST_F(Emision, AServerGoneMidRunFailsTheNextMailsHonestly)
{
    const std::vector<Contadores> antes = antesDeLaCorrida();

    const std::vector<store::ResultadoEmision> r =
        emitirCorrida(autorizados_, "cliente@example.com", [this](int) { smtp_.reset(); });

    using Paso = store::ResultadoEmision::Paso;
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].correo, Paso::Hecho);
    EXPECT_EQ(contadores(autorizados_[0]).correos.trimmed().toInt(), antes[0].correos.trimmed().toInt() + 1);
    for (size_t i = 1; i < r.size(); ++i) {
        EXPECT_EQ(r[i].correo, Paso::Fallido);
        ASSERT_EQ(r[i].motivos.size(), 1);
        EXPECT_TRUE(r[i].motivos[0].startsWith("no se envió por correo (")) << r[i].motivos[0].toStdString();
        EXPECT_EQ(r[i].impresion, Paso::Hecho);
        EXPECT_EQ(contadores(autorizados_[i]).correos, antes[i].correos);
        EXPECT_EQ(contadores(autorizados_[i]).impresiones, antes[i].impresiones + 1);
    }
    EXPECT_EQ(temporales(), QStringList());
}

struct CasoUbicacion {
    const char* texto;
    bool valido;
    emission::UbicacionQr libro1, libro2;
};

class UbicacionQrAfip : public ::testing::TestWithParam<CasoUbicacion> {};

TEST_P(UbicacionQrAfip, EachBookItsPlaceOrTheOthersOne)
{
    const CasoUbicacion& c = GetParam();
    try {
        const store::UbicacionesQr u(QString::fromLatin1(c.texto));
        ASSERT_TRUE(c.valido);
        EXPECT_EQ(u.De(1), c.libro1);
        EXPECT_EQ(u.De(2), c.libro2);
    } catch (const infra::Exception& e) {
        EXPECT_FALSE(c.valido);
        EXPECT_TRUE(e.message().contains("UbicacionQrAfip")) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, UbicacionQrAfip,
    ::testing::Values(CasoUbicacion{"", true, {}, {}}, CasoUbicacion{"1=10:20:30", true, {10, 20, 30}, {}},
                      CasoUbicacion{" *=5:6:25 ; 2 = 10.5:20:30 ;", true, {5, 6, 25}, {10.5, 20, 30}},
                      CasoUbicacion{"1=10:20", false, {}, {}}, CasoUbicacion{"1=10:20:10", false, {}, {}},
                      CasoUbicacion{"x=10:20:30", false, {}, {}}, CasoUbicacion{"10:20:30", false, {}, {}},
                      CasoUbicacion{"1=a:20:30", false, {}, {}}),
    testsupport::NombrePorCampo<&CasoUbicacion::texto>());

TEST(ImpresoraDeDestino, AQueueItsPortOrItsShareSelectsItAndAnythingElseNothing)
{
    using emission::ColaImpresion;
    emission::EstablecerFuenteColas([] {
        ColaImpresion red{"Matricial", "socket://10.0.0.5:9100", {}, {}, true, true};
        ColaImpresion remota{"Deposito_Facturas", {}, "srvdeposito", "facturas", false, false};
        return QList<ColaImpresion>{red, remota};
    });
    const auto restaurar = qScopeGuard([] { emission::EstablecerFuenteColas({}); });
    const std::pair<QString, QString> casos[] = {
        {"matricial", "Matricial"},
        {"socket://10.0.0.5:9100", "Matricial"},
        {"\\\\srvdeposito\\facturas", "Deposito_Facturas"},
        {"EPSON-LX350", ""},
        {"", ""},
    };
    for (const auto& [destino, cola] : casos)
        EXPECT_EQ(emission::ImpresoraDeDestino(destino), cola) << destino.toStdString();
}

TEST(NombreArchivo, ReplacesPathAndTagCharactersWithBlanks)
{
    const std::pair<QString, QString> casos[] = {
        {"FACA000100000123.pdf", "FACA000100000123.pdf"},
        {"N/CA000100000002.pdf", "N CA000100000002.pdf"},
        {"<a>\\b/", " a  b "},
        {"", ""},
        {"Nº: ñ?*|", "Nº: ñ?*|"},
    };
    for (const auto& [nombre, esperado] : casos)
        EXPECT_EQ(store::NombreArchivoValido(nombre), esperado) << nombre.toStdString();
}

TEST(BorrarArchivo, DeletesAnExistingFileAndIgnoresAMissingOne)
{
    testsupport::EntornoAislado entorno;
    const QString ruta = entorno.raiz() + QStringLiteral("/borrar.txt");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    store::BorrarArchivo(ruta);
    EXPECT_FALSE(QFile::exists(ruta));
    EXPECT_NO_THROW(store::BorrarArchivo(ruta));
}

}  // namespace
