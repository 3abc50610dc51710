#include "platform/engine/information_schema.h"

#include "platform/engine/tokenizer.h"

namespace engine {

namespace {

// The database's name: the catalog file's name without its ".sqlite" suffix.
#define GLIMPORT_CATALOG_NAME                                                                     \
  "(SELECT CASE WHEN b LIKE '%.sqlite' THEN substr(b, 1, length(b) - 7) ELSE b END COLLATE NOCASE " \
  "FROM (SELECT substr(file, length(rtrim(file, replace(file, '/', ''))) + 1) AS b "                 \
  "FROM pragma_database_list WHERE name = 'main'))"

// A declared type's name ("varchar" of "varchar(20)"); identity columns are declared INTEGER
// for SQLite and keep their own type in the identity table.
#define GLIMPORT_TYPE_NAME "lower(rtrim(CASE WHEN instr(t, '(') THEN substr(t, 1, instr(t, '(') - 1) ELSE t END))"
#define GLIMPORT_TYPE_ARGS "CASE WHEN instr(t, '(') THEN substr(t, instr(t, '(') + 1) END"

constexpr const char* kViews =
    "CREATE TEMP VIEW IF NOT EXISTS \"INFORMATION_SCHEMA.TABLES\" AS\n"
    "  SELECT " GLIMPORT_CATALOG_NAME " AS TABLE_CATALOG, 'dbo' COLLATE NOCASE AS TABLE_SCHEMA,\n"
    "         name AS TABLE_NAME,\n"
    "         CASE xtype WHEN 'U' THEN 'BASE TABLE' ELSE 'VIEW' END COLLATE NOCASE AS TABLE_TYPE\n"
    "  FROM sysobjects WHERE xtype IN ('U', 'V');\n"
    "CREATE TEMP VIEW IF NOT EXISTS \"INFORMATION_SCHEMA.VIEWS\" AS\n"
    "  SELECT " GLIMPORT_CATALOG_NAME " AS TABLE_CATALOG, 'dbo' COLLATE NOCASE AS TABLE_SCHEMA,\n"
    "         o.name AS TABLE_NAME, substr(d.definition, 1, 4000) AS VIEW_DEFINITION,\n"
    "         'NONE' COLLATE NOCASE AS CHECK_OPTION, 'NO' COLLATE NOCASE AS IS_UPDATABLE\n"
    "  FROM sysobjects o LEFT JOIN main.\"__views_sql\" d ON d.name = o.name WHERE o.xtype = 'V';\n"
    "CREATE TEMP VIEW IF NOT EXISTS \"INFORMATION_SCHEMA.COLUMNS\" AS\n"
    "  SELECT TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_DEFAULT,\n"
    "         IS_NULLABLE, DATA_TYPE,\n"
    "         CASE WHEN DATA_TYPE IN ('char', 'varchar', 'nchar', 'nvarchar', 'binary', 'varbinary')\n"
    "              THEN CASE WHEN lower(a) LIKE 'max%' THEN -1 ELSE coalesce(CAST(a AS INTEGER), 1) END\n"
    "              WHEN DATA_TYPE IN ('text', 'image') THEN 2147483647\n"
    "              WHEN DATA_TYPE = 'ntext' THEN 1073741823 END AS CHARACTER_MAXIMUM_LENGTH,\n"
    "         CASE DATA_TYPE WHEN 'tinyint' THEN 3 WHEN 'smallint' THEN 5 WHEN 'int' THEN 10\n"
    "              WHEN 'bigint' THEN 19 WHEN 'money' THEN 19 WHEN 'smallmoney' THEN 10\n"
    "              WHEN 'float' THEN 53 WHEN 'real' THEN 24\n"
    "              WHEN 'decimal' THEN coalesce(CAST(a AS INTEGER), 18)\n"
    "              WHEN 'numeric' THEN coalesce(CAST(a AS INTEGER), 18) END AS NUMERIC_PRECISION,\n"
    "         CASE WHEN DATA_TYPE IN ('tinyint', 'smallint', 'int', 'bigint') THEN 0\n"
    "              WHEN DATA_TYPE IN ('money', 'smallmoney') THEN 4\n"
    "              WHEN DATA_TYPE IN ('decimal', 'numeric')\n"
    "              THEN CASE WHEN instr(a, ',') THEN CAST(substr(a, instr(a, ',') + 1) AS INTEGER) ELSE 0 END\n"
    "              END AS NUMERIC_SCALE\n"
    "  FROM (SELECT " GLIMPORT_CATALOG_NAME " AS TABLE_CATALOG, 'dbo' COLLATE NOCASE AS TABLE_SCHEMA,\n"
    "               tn AS TABLE_NAME, cn COLLATE NOCASE AS COLUMN_NAME, cid + 1 AS ORDINAL_POSITION,\n"
    "               dflt_value AS COLUMN_DEFAULT,\n"
    "               CASE WHEN nn OR pk > 0 THEN 'NO' ELSE 'YES' END COLLATE NOCASE AS IS_NULLABLE,\n"
    "               CASE " GLIMPORT_TYPE_NAME " WHEN '' THEN NULL WHEN 'integer' THEN 'int'\n"
    "               ELSE " GLIMPORT_TYPE_NAME " END COLLATE NOCASE AS DATA_TYPE, " GLIMPORT_TYPE_ARGS " AS a\n"
    "        FROM (SELECT o.name AS tn, c.name AS cn, c.cid, c.dflt_value, c.\"notnull\" AS nn, c.pk,\n"
    "                     coalesce(i.type, c.type) AS t\n"
    "              FROM sysobjects o JOIN pragma_table_info(o.name, 'main') c\n"
    "              LEFT JOIN main.\"__identity\" i ON i.tbl = o.name AND i.col = c.name COLLATE NOCASE\n"
    "              WHERE o.xtype IN ('U', 'V')));\n"
    "CREATE TEMP VIEW IF NOT EXISTS \"INFORMATION_SCHEMA.ROUTINES\" AS\n"
    "  SELECT c AS SPECIFIC_CATALOG, 'dbo' COLLATE NOCASE AS SPECIFIC_SCHEMA, name AS SPECIFIC_NAME,\n"
    "         c AS ROUTINE_CATALOG, 'dbo' COLLATE NOCASE AS ROUTINE_SCHEMA, name AS ROUTINE_NAME,\n"
    "         'PROCEDURE' COLLATE NOCASE AS ROUTINE_TYPE, NULL AS DATA_TYPE, body COLLATE NOCASE AS ROUTINE_BODY,\n"
    "         substr(definition, 1, 4000) AS ROUTINE_DEFINITION, NULL AS CREATED, NULL AS LAST_ALTERED\n"
    "  FROM (SELECT " GLIMPORT_CATALOG_NAME " AS c, name, 'SQL' AS body, definition\n"
    "        FROM main.\"__procedures_sql\"\n"
    "        UNION ALL\n"
    "        SELECT " GLIMPORT_CATALOG_NAME ", name, 'EXTERNAL', NULL FROM temp.\"__procedures\");\n";

#undef GLIMPORT_CATALOG_NAME
#undef GLIMPORT_TYPE_NAME
#undef GLIMPORT_TYPE_ARGS

}  // namespace

const char* InformationSchemaViewsSql() { return kViews; }

bool IsInformationSchemaView(std::string_view name) {
  for (std::string_view view : {"INFORMATION_SCHEMA.TABLES", "INFORMATION_SCHEMA.COLUMNS", "INFORMATION_SCHEMA.VIEWS",
                                "INFORMATION_SCHEMA.ROUTINES"}) {
    if (EqualsNoCase(name, view)) return true;
  }
  return false;
}

}  // namespace engine
