-- Suite tables used by the electronic-voucher administration, embedded SQLite form.
--
-- Column names, widths and keys match sqlserver.sql. Engine differences:
-- * Texts are VARCHAR in both engines, never CHAR, so a value reads back as written
--   in both (SQL Server would blank-pad a CHAR column, SQLite never does).
-- * Amounts are NUMERIC: SQLite keeps a decimal text written into them as an
--   INTEGER or REAL, so sums and comparisons work, and reads a REAL back as text
--   with 15 significant digits, so an amount of up to 15 significant digits
--   returns as the same decimal text ("121.5" stays "121.5"); only magnitudes
--   below 0.0001 come back in exponent form.
-- * Dates are ISO text 'yyyy-mm-dd hh:mm:ss', declared TEXT so no affinity
--   conversion ever touches them.
-- * Identity columns are named ID_ plus the table name.

CREATE TABLE gva12 (
    ID_GVA12    INTEGER PRIMARY KEY AUTOINCREMENT,
    T_COMP      VARCHAR(3)  NOT NULL,
    N_COMP      VARCHAR(13) NOT NULL,
    TALONARIO   SMALLINT    NOT NULL,
    FECHA_EMIS  TEXT        NOT NULL,
    CAICAE      VARCHAR(14) DEFAULT '',
    CAICAE_VTO  TEXT,
    COD_CLIENT  VARCHAR(6)  NOT NULL,
    IMPORTE     NUMERIC     DEFAULT 0,
    IMPORTE_EX  NUMERIC     DEFAULT 0,
    IMPORTE_GR  NUMERIC     DEFAULT 0,
    UNIDADES    NUMERIC     DEFAULT 0,
    COTIZ       NUMERIC     DEFAULT 1,
    MON_CTE     BIT         DEFAULT 1,
    SERV_DESDE  TEXT,
    SERV_HASTA  TEXT,
    COD_VENDED  VARCHAR(2)  DEFAULT '',
    CANT_IMP    SMALLINT    DEFAULT 0
);
CREATE UNIQUE INDEX gva12_comprobante ON gva12 (T_COMP, N_COMP);

CREATE TABLE gva12de (
    ID_GVA12DE  INTEGER PRIMARY KEY AUTOINCREMENT,
    T_COMP      VARCHAR(3)    NOT NULL,
    N_COMP      VARCHAR(13)   NOT NULL,
    ESTADO_DE   VARCHAR(1),
    LOTE_DE     NUMERIC       DEFAULT 0,
    MO_RECHAZO  VARCHAR(1000) DEFAULT '',
    MO_NO_CRED  VARCHAR(100)  DEFAULT '',
    FILLER      VARCHAR(30)   DEFAULT '',
    IMG_TYP     TEXT,
    ASC_ANEXO5  TEXT
);
CREATE UNIQUE INDEX gva12de_comprobante ON gva12de (T_COMP, N_COMP);
-- The program compares states without regard to case or trailing blanks.
CREATE INDEX gva12de_estado ON gva12de (rtrim(ESTADO_DE) COLLATE NOCASE);

CREATE TABLE gva14 (
    ID_GVA14    INTEGER PRIMARY KEY AUTOINCREMENT,
    COD_CLIENT  VARCHAR(6)  NOT NULL,
    RAZON_SOCI  VARCHAR(30) DEFAULT '',
    TIPO_DOC    SMALLINT    DEFAULT 80,
    CUIT        VARCHAR(20) DEFAULT '',
    ALI_NO_CAT  SMALLINT,
    E_MAIL      VARCHAR(60) DEFAULT '',
    -- VAT condition, coded as the installation's CondicionesIvaAfip reads it (README).
    COND_IVA    VARCHAR(2)  DEFAULT ''
);
CREATE UNIQUE INDEX gva14_cliente ON gva14 (COD_CLIENT);

CREATE TABLE gva15 (
    ID_GVA15    INTEGER PRIMARY KEY AUTOINCREMENT,
    IDENT_COMP  VARCHAR(3)  NOT NULL,
    DESCRIPCIO  VARCHAR(30) DEFAULT '',
    TIPO_COMP   VARCHAR(1)  DEFAULT 'D'
);
CREATE UNIQUE INDEX gva15_tipo ON gva15 (IDENT_COMP);

CREATE TABLE gva16 (
    ID_GVA16    INTEGER PRIMARY KEY AUTOINCREMENT,
    CUIT        VARCHAR(20)  DEFAULT '',
    SERV_SMTP   VARCHAR(60)  DEFAULT '',
    USU_MAIL    VARCHAR(60)  DEFAULT '',
    ORI_MAIL    VARCHAR(60)  DEFAULT '',
    CUER_MAIL   TEXT,
    CLAVE_MAIL  VARCHAR(100) DEFAULT '',
    ASUN_MAIL   VARCHAR(100) DEFAULT '',
    FILLER      VARCHAR(50)  DEFAULT ''
);

CREATE TABLE gva23 (
    ID_GVA23    INTEGER PRIMARY KEY AUTOINCREMENT,
    COD_VENDED  VARCHAR(2) ,
    NOMBRE_VEN  VARCHAR(30) DEFAULT ''
);
CREATE UNIQUE INDEX gva23_vendedor ON gva23 (COD_VENDED);

CREATE TABLE gva38 (
    ID_GVA38    INTEGER PRIMARY KEY AUTOINCREMENT,
    T_COMP      VARCHAR(3)  NOT NULL,
    N_COMP      VARCHAR(13) NOT NULL,
    RAZON_SOCI  VARCHAR(30) DEFAULT '',
    TIPO_DOC    SMALLINT    DEFAULT 99,
    N_CUIT      VARCHAR(20) DEFAULT '',
    ALI_NOCATE  SMALLINT,
    E_MAIL      VARCHAR(60) DEFAULT '',
    COND_IVA    VARCHAR(2)  DEFAULT ''
);
CREATE UNIQUE INDEX gva38_comprobante ON gva38 (T_COMP, N_COMP);

CREATE TABLE gva42 (
    ID_GVA42    INTEGER PRIMARY KEY AUTOINCREMENT,
    T_COMP      VARCHAR(3)  NOT NULL,
    N_COMP      VARCHAR(13) NOT NULL,
    COD_ALICUO  SMALLINT    NOT NULL,
    IMPORTE     NUMERIC     DEFAULT 0
);
CREATE INDEX gva42_comprobante ON gva42 (T_COMP, N_COMP);

CREATE TABLE gva43 (
    ID_GVA43    INTEGER PRIMARY KEY AUTOINCREMENT,
    TALONARIO   SMALLINT     NOT NULL,
    SUCURSAL    VARCHAR(4)   DEFAULT '',
    DESCRIP     VARCHAR(30)  DEFAULT '',
    DESTINO     VARCHAR(30)  DEFAULT '',
    COMPROB     VARCHAR(3)   DEFAULT '',
    TIPO        VARCHAR(1)   DEFAULT '',
    FILLER      VARCHAR(50)  DEFAULT '',
    DI_IMG_TYP  VARCHAR(255) DEFAULT '',
    DOC_ELECTR  BIT          DEFAULT 0
);
CREATE UNIQUE INDEX gva43_talonario ON gva43 (TALONARIO);

CREATE TABLE gva46 (
    ID_GVA46    INTEGER PRIMARY KEY AUTOINCREMENT,
    T_COMP      VARCHAR(3)  NOT NULL,
    N_COMP      VARCHAR(13) NOT NULL,
    FECHA_VTO   TEXT        NOT NULL
);
CREATE INDEX gva46_comprobante ON gva46 (T_COMP, N_COMP);

CREATE TABLE Version (
    ID_VERSION  INTEGER PRIMARY KEY AUTOINCREMENT,
    VERSION     VARCHAR(20) DEFAULT ''
);

CREATE TABLE orden (
    ID_ORDEN    INTEGER PRIMARY KEY AUTOINCREMENT,
    ARCHIVO     VARCHAR(30)  DEFAULT '',
    CAMPO       VARCHAR(100) DEFAULT '',
    DESCRIPCIO  VARCHAR(60)  DEFAULT ''
);
CREATE INDEX orden_archivo ON orden (ARCHIVO, CAMPO);

-- The suite's table objects write ID_TRA71 themselves when they append a row.
CREATE TABLE TRA71 (
    ID_TRA71    INTEGER PRIMARY KEY AUTOINCREMENT,
    ACCION      VARCHAR(60)  DEFAULT '',
    FORM        VARCHAR(100) DEFAULT '',
    ORDEN       SMALLINT     DEFAULT 0,
    TECLAS      VARCHAR(30)  DEFAULT '',
    TECLAS_DEF  VARCHAR(30)  DEFAULT ''
);
CREATE UNIQUE INDEX tra71_accion ON TRA71 (FORM, ACCION);

CREATE TABLE BRANUM (
    ID_BRANUM   INTEGER PRIMARY KEY AUTOINCREMENT,
    CANTIDADES  SMALLINT DEFAULT 2,
    IMPORTES    SMALLINT DEFAULT 2,
    UNIDADES    SMALLINT DEFAULT 2,
    CONTABLES   SMALLINT DEFAULT 2,
    PRECIOS     SMALLINT DEFAULT 2,
    COTIZACION  SMALLINT DEFAULT 4
);
