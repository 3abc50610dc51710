#include "platform/engine/values.h"

#include <sqlite3.h>

#include <limits>

#include "platform/engine/errors.h"

namespace engine {

using automation::Variant;
using automation::VarType;

void BindVariant(sqlite3_stmt* stmt, int index, const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty:
    case VarType::Null:
    case VarType::Error:
      sqlite3_bind_null(stmt, index);
      return;
    case VarType::Boolean:
      sqlite3_bind_int(stmt, index, *value.Get<bool>() ? 1 : 0);
      return;
    case VarType::Integer:
    case VarType::Long:
    case VarType::LongLong:
      sqlite3_bind_int64(stmt, index, value.ToLongLong());
      return;
    case VarType::Single:
      sqlite3_bind_double(stmt, index, static_cast<double>(*value.Get<float>()));
      return;
    case VarType::Double:
      sqlite3_bind_double(stmt, index, *value.Get<double>());
      return;
    case VarType::Currency: {
      int64_t raw = value.Get<automation::Currency>()->Raw();
      if (raw % automation::Currency::kScale == 0) {
        sqlite3_bind_int64(stmt, index, raw / automation::Currency::kScale);
      } else {
        std::string text = value.Get<automation::Currency>()->ToString();
        sqlite3_bind_double(stmt, index, std::strtod(text.c_str(), nullptr));
      }
      return;
    }
    case VarType::Date: {
      std::string text = value.Get<automation::Date>()->ToString();
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      return;
    }
    case VarType::String: {
      const std::string& text = *value.Get<std::string>();
      sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      return;
    }
    case VarType::ByteArray: {
      const auto& bytes = *value.Get<Variant::Bytes>();
      sqlite3_bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
      return;
    }
    case VarType::Object:
      throw MakeError(8180, "An object cannot be passed as a parameter value.");
  }
  sqlite3_bind_null(stmt, index);
}

namespace {

Variant ByStorage(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: {
      int64_t v = sqlite3_column_int64(stmt, column);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
        return Variant(static_cast<int32_t>(v));
      }
      return Variant(v);
    }
    case SQLITE_FLOAT:
      return Variant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return Variant(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, column));
      int size = sqlite3_column_bytes(stmt, column);
      return Variant(Variant::Bytes(data, data + size));
    }
    default:
      return Variant::Null();
  }
}

}  // namespace

Variant ReadColumn(sqlite3_stmt* stmt, int column, const SqlType& type) {
  int storage = sqlite3_column_type(stmt, column);
  if (storage == SQLITE_NULL) return Variant::Null();
  if (storage == SQLITE_TEXT && type.IsNumber()) {
    std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                          static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    if (text.find_first_not_of(' ') == std::string_view::npos) {
      // '' in a number column (a CASE mixing '' and numbers) converts to 0.
      if (type.IsInteger()) return type.base == BaseType::Bit ? Variant(false) : Variant(static_cast<int32_t>(0));
      if (type.base == BaseType::Money || type.base == BaseType::SmallMoney) return Variant(automation::Currency());
      return Variant(0.0);
    }
  }
  bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  switch (type.base) {
    case BaseType::Int:
      if (number) {
        int64_t v = sqlite3_column_int64(stmt, column);
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
          return Variant(static_cast<int32_t>(v));
        }
        return Variant(v);
      }
      break;
    case BaseType::SmallInt:
    case BaseType::TinyInt:
      if (number) return Variant(static_cast<int16_t>(sqlite3_column_int(stmt, column)));
      break;
    case BaseType::BigInt:
      if (number) return Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
      break;
    case BaseType::Bit:
      if (number) return Variant(sqlite3_column_int64(stmt, column) != 0);
      break;
    case BaseType::Money:
    case BaseType::SmallMoney:
      if (storage == SQLITE_INTEGER) return Variant(automation::Currency::FromInt(sqlite3_column_int64(stmt, column)));
      if (storage == SQLITE_FLOAT) return Variant(automation::Currency::FromDouble(sqlite3_column_double(stmt, column)));
      break;
    case BaseType::Decimal:
    case BaseType::Float:
      if (number) return Variant(sqlite3_column_double(stmt, column));
      break;
    case BaseType::Real:
      if (number) return Variant(static_cast<float>(sqlite3_column_double(stmt, column)));
      break;
    case BaseType::DateTime:
    case BaseType::SmallDateTime:
    case BaseType::Date:
      if (storage == SQLITE_TEXT) {
        try {
          return Variant(automation::Date::FromString(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))));
        } catch (...) {
          break;
        }
      }
      break;
    case BaseType::Char: case BaseType::VarChar: case BaseType::NChar: case BaseType::NVarChar:
    case BaseType::Text: case BaseType::NText: case BaseType::UniqueIdentifier:
      if (storage != SQLITE_BLOB) {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return Variant(std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
      }
      break;
    default:
      break;
  }
  return ByStorage(stmt, column);
}

int32_t AdoTypeOfValue(const Variant& value) {
  switch (value.Type()) {
    case VarType::Integer: return 2;
    case VarType::Long: return 3;
    case VarType::LongLong: return 20;
    case VarType::Single: return 4;
    case VarType::Double: return 5;
    case VarType::Currency: return 6;
    case VarType::Date: return 135;
    case VarType::Boolean: return 11;
    case VarType::String: return 200;
    case VarType::ByteArray: return 204;
    default: return 12;
  }
}

}  // namespace engine
