/*
 * Checks the two data classes of an authorization request, TNvProof for a voucher and TNvLotProof
 * for the lot that owns the vouchers. The first tests pin down the published property lists, whose
 * order and kinds are addressed by position, and the way amounts are normalized on assignment. The
 * rest cover access to items by index, the search by point of sale and first number, and the
 * reading of the CAE's due date from its text. No library or script is needed, since everything
 * happens in memory.
 */
#include "authorization/NvProof.h"

#include "infra/Excepciones.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

using authorization::TNvLotProof;
using authorization::TNvProof;
using authorization::TTipoPropiedad;

namespace {

// Keeps the order of the list, so comparing the result checks the sequence of the properties as
// well as their names.
QStringList Nombres(const std::vector<authorization::TPropiedad>& propiedades)
{
    QStringList nombres;
    for (const auto& p : propiedades)
        nombres << p.nombre;
    return nombres;
}

// The original 21 first, in their order; the currency's three, the receiver's VAT condition and
// the VAT rates after them.
TEST(NvProof, PublishesTheTwentyOnePropertiesInDeclarationOrderWithTheirKindsThenTheLaterOnes)
{
    const TNvProof item;
    const auto& propiedades = item.Propiedades();
    EXPECT_EQ(Nombres(propiedades), (QStringList{"tipo_doc",
                                                 "nro_doc",
                                                 "tipo_cbte",
                                                 "punto_vta",
                                                 "cbt_desde",
                                                 "cbt_hasta",
                                                 "imp_total",
                                                 "imp_tot_conc",
                                                 "imp_neto",
                                                 "impto_liq",
                                                 "impto_liq_rni",
                                                 "imp_op_ex",
                                                 "resultado",
                                                 "cae",
                                                 "fecha_cbte",
                                                 "fecha_vto",
                                                 "motivo",
                                                 "motivo_no_credito",
                                                 "fecha_serv_desde",
                                                 "fecha_serv_hasta",
                                                 "fecha_venc_pago",
                                                 "mon_id",
                                                 "mon_cotiz",
                                                 "can_mis_mon_ext",
                                                 "cond_iva_receptor",
                                                 "alicuotas_iva"}));
    // Kinds of the first twelve properties, from tipo_doc to imp_op_ex. The loop treats the rest
    // as tkWString except by position: 22 is mon_cotiz and 25 alicuotas_iva, both tkLString, and
    // 24 is cond_iva_receptor, an integer. A property inserted before them would shift these
    // numbers.
    const std::vector<TTipoPropiedad> tipos{
        TTipoPropiedad::tkInteger, TTipoPropiedad::tkInt64,   TTipoPropiedad::tkInteger, TTipoPropiedad::tkInteger,
        TTipoPropiedad::tkInt64,   TTipoPropiedad::tkInt64,   TTipoPropiedad::tkLString, TTipoPropiedad::tkLString,
        TTipoPropiedad::tkLString, TTipoPropiedad::tkLString, TTipoPropiedad::tkLString, TTipoPropiedad::tkLString};
    for (size_t i = 0; i < propiedades.size(); ++i)
        EXPECT_EQ(propiedades[i].tipo, i == 22 || i == 25 ? TTipoPropiedad::tkLString
                                       : i == 24          ? TTipoPropiedad::tkInteger
                                       : i < tipos.size() ? tipos[i]
                                                          : TTipoPropiedad::tkWString)
            << propiedades[i].nombre.toStdString();
}

// The original five, then the authority's events of an answer.
TEST(NvProof, TheLotPublishesItsFivePropertiesThenTheEventsAndTheirAccessorsWork)
{
    TNvLotProof lote;
    EXPECT_EQ(Nombres(lote.Propiedades()),
              (QStringList{"presta_serv", "Resultado", "FechaCae", "Motivo", "IdLot", "Eventos"}));
    // Position 4 is IdLot and 3 is Motivo in the list just checked. The number is beyond 32 bits,
    // so a narrowing setter or reader would change it.
    lote.Propiedades()[4].asignar(lote, 9876543210LL);
    lote.Propiedades()[3].asignar(lote, QStringLiteral("motivo"));
    EXPECT_EQ(lote.IdLot(), 9876543210LL);
    EXPECT_EQ(lote.Motivo(), QStringLiteral("motivo"));
    EXPECT_EQ(lote.Propiedades()[4].leer(lote).toLongLong(), 9876543210LL);
}

TEST(NvProof, AmountsTakeAPointAsDecimalSeparatorAndZeroForAnEmptyText)
{
    // Each comma becomes a point with no notion of thousands: "1,234,56" gives "1.234.56". Only a
    // truly empty text becomes "0"; a single space stays as it is.
    const std::vector<std::pair<QString, QString>> casos{{"121,5", "121.5"},       {"121.5", "121.5"}, {"", "0"},
                                                         {"1,234,56", "1.234.56"}, {"0", "0"},         {" ", " "}};
    using Setter = void (TNvProof::*)(const QString&);
    using Getter = QString (TNvProof::*)() const;
    // Pairs of member pointers run the same cases through the six amount properties, so one whose
    // setter skipped the rule would fail.
    const std::vector<std::pair<Setter, Getter>> importes{{&TNvProof::set_imp_total, &TNvProof::imp_total},
                                                          {&TNvProof::set_imp_tot_conc, &TNvProof::imp_tot_conc},
                                                          {&TNvProof::set_imp_neto, &TNvProof::imp_neto},
                                                          {&TNvProof::set_impto_liq, &TNvProof::impto_liq},
                                                          {&TNvProof::set_impto_liq_rni, &TNvProof::impto_liq_rni},
                                                          {&TNvProof::set_imp_op_ex, &TNvProof::imp_op_ex}};
    for (const auto& [asignar, leer] : importes)
        for (const auto& [entrada, esperado] : casos) {
            // A new item for each case, so that no value is left over from the one before.
            TNvProof item;
            (item.*asignar)(entrada);
            EXPECT_EQ((item.*leer)(), esperado) << entrada.toStdString();
        }

    TNvProof item;
    // The "0" is put there by the setter: an amount that was never assigned reads as empty.
    EXPECT_EQ(item.imp_total(), QString()) << "never assigned";
    item.set_cae(QStringLiteral(""));
    item.set_motivo(QStringLiteral("1,5"));
    EXPECT_EQ(item.cae(), QString()) << "only amounts follow the rule";
    EXPECT_EQ(item.motivo(), QStringLiteral("1,5"));
}

TEST(NvLotProof, ProofAtGivesTheItemOrNothingOutOfRange)
{
    TNvLotProof lote;
    EXPECT_EQ(lote.ProofAt(0), nullptr);
    TNvProof& primero = lote.AddProof();
    TNvProof& segundo = lote.AddProof();
    EXPECT_EQ(lote.Count(), 2);
    // The address of the first item must still hold after the second was added, since callers keep
    // the references that AddProof returns.
    EXPECT_EQ(lote.ProofAt(0), &primero);
    EXPECT_EQ(lote.ProofAt(1), &segundo);
    EXPECT_EQ(lote.ProofAt(2), nullptr);
    EXPECT_EQ(lote.ProofAt(-1), nullptr);
}

TEST(NvLotProof, FindProofGivesTheFirstItemWithBothPointOfSaleAndFirstNumber)
{
    TNvLotProof lote;
    // The explicit return type is needed: without it the lambda would return a copy, and the
    // address compared below would not be that of the item in the lot.
    auto agregar = [&](qint32 punto, qint64 desde) -> TNvProof& {
        TNvProof& p = lote.AddProof();
        p.set_punto_vta(punto);
        p.set_cbt_desde(desde);
        return p;
    };
    agregar(1, 20);
    // Items 1 and 2 carry the same pair 2/10, so the search has to stop at the earlier one.
    TNvProof& buscado = agregar(2, 10);
    agregar(2, 10);
    agregar(3, 11);

    EXPECT_EQ(lote.FindProof(2, 10), &buscado);
    EXPECT_EQ(lote.FindProof(3, 11), lote.ProofAt(3));
    EXPECT_EQ(lote.FindProof(1, 10), nullptr) << "point of sale of one item, number of another";
    EXPECT_EQ(lote.FindProof(2, 20), nullptr);
    // Zeros might look like the values of a blank item, but an empty lot has none to match.
    EXPECT_EQ(TNvLotProof().FindProof(0, 0), nullptr);
}

TEST(NvLotProof, VencimientoCaeReadsAnEightCharacterDateAtMidnight)
{
    TNvProof item;
    // A leap day, valid in 2024; the same day in 2023 is among the errors tested further down.
    item.set_fecha_vto(QStringLiteral("20240229"));
    EXPECT_EQ(TNvLotProof::VencimientoCae(item), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    item.set_fecha_vto(QStringLiteral("18000101"));
    EXPECT_EQ(TNvLotProof::VencimientoCae(item), QDateTime(QDate(1800, 1, 1), QTime(0, 0)));
}

TEST(NvLotProof, VencimientoCaeIsNowUnlessTheTextHasEightCharacters)
{
    // Lengths of 0, 7, 9 and 10. The last is a readable date, yet only the length decides, so it
    // too gives the current time.
    for (const char* texto : {"", "2024022", "202402291", "2024-02-29"}) {
        TNvProof item;
        item.set_fecha_vto(QString::fromLatin1(texto));
        // The clock is read before and after the call, because the exact moment returned cannot be
        // known; the value must lie between both readings.
        const QDateTime antes = QDateTime::currentDateTime();
        const QDateTime valor = TNvLotProof::VencimientoCae(item);
        EXPECT_GE(valor, antes) << texto;
        EXPECT_LE(valor, QDateTime::currentDateTime()) << texto;
    }
}

TEST(NvLotProof, VencimientoCaeRaisesAConversionErrorForEightCharactersThatAreNoDate)
{
    // The first text fails while its month "ab" is converted to a number. The other two are
    // numeric but name no real day: month 13, and 29 February in a year that is not a leap year.
    const std::vector<std::pair<const char*, const char*>> casos{{"2024ab01", "'ab' is not a valid integer value"},
                                                                 {"20241301", "Invalid argument to date encode"},
                                                                 {"20230229", "Invalid argument to date encode"}};
    for (const auto& [texto, mensaje] : casos) {
        TNvProof item;
        item.set_fecha_vto(QString::fromLatin1(texto));
        try {
            TNvLotProof::VencimientoCae(item);
            // Reached only if no exception came. One of another type is not caught here and fails
            // the test as well.
            ADD_FAILURE() << texto;
        } catch (const infra::EConvertError& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(mensaje)) << texto;
        }
    }
}

}  // namespace
