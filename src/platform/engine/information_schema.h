// The INFORMATION_SCHEMA views of SQL Server over the engine's catalog: TABLES, COLUMNS, VIEWS
// and ROUTINES, with SQL Server's column names. Each connection creates them as temporary
// views named "INFORMATION_SCHEMA.<NAME>"; the parser gives a table written
// INFORMATION_SCHEMA.<name> that name, and the generator reads the view.
//   TABLES    TABLE_CATALOG, TABLE_SCHEMA ('dbo'), TABLE_NAME, TABLE_TYPE ('BASE TABLE', 'VIEW')
//   COLUMNS   TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION,
//             COLUMN_DEFAULT, IS_NULLABLE ('YES'/'NO'), DATA_TYPE, CHARACTER_MAXIMUM_LENGTH (-1
//             for max), NUMERIC_PRECISION, NUMERIC_SCALE
//   VIEWS     TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION (Null: the T-SQL text is
//             not kept), CHECK_OPTION ('NONE'), IS_UPDATABLE ('NO', as SQL Server always says)
//   ROUTINES  SPECIFIC_CATALOG, SPECIFIC_SCHEMA, SPECIFIC_NAME, ROUTINE_CATALOG, ROUTINE_SCHEMA,
//             ROUTINE_NAME, ROUTINE_TYPE ('PROCEDURE'), DATA_TYPE (Null), ROUTINE_BODY ('SQL',
//             'EXTERNAL' for procedures written in C++), ROUTINE_DEFINITION, CREATED, LAST_ALTERED
// The catalog is the database's name; the engine's own tables are not listed.
#pragma once

#include <string_view>

namespace engine {

// The statements that create the views (CREATE TEMP VIEW IF NOT EXISTS ...); they read the
// temporary sysobjects view, which must exist first.
const char* InformationSchemaViewsSql();

// "INFORMATION_SCHEMA.TABLES" and the other three view names; false for other names.
bool IsInformationSchemaView(std::string_view name);

}  // namespace engine
