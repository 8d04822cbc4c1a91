// Every text the catalog library shows or logs, verbatim, so that code and
// tests use the same literals. Format placeholders follow printf.
#pragma once

namespace kestrion::catmsg {

// Reading files.
inline constexpr const char* kParseBegin = "Start parsing definition file. File:%s";
// Its %d takes a read result: in catalog.cpp that is 1 for a kept definition or list, otherwise
// the negative code that ended the file.
inline constexpr const char* kParseEnd = "End parsing definition file. File:%s. Result: %d";
inline constexpr const char* kNoXmlParser = "Cannot create XML Parser. Please install xml parser";
// Five placeholders in the order code, exception text, function, location, file; here the function
// comes before the location, the reverse of kNotAllowedValue.
inline constexpr const char* kXmlException =
    "[Error Code: %d] Exception is happened. %s. Func:%s. Loc:%s. xml file: %s.";
// The parser's error texts of a gap in a file.
inline constexpr const char* kElementMissing = "Element is missing: %s";
// Like kElementMissing, it takes a single %s that names what is absent.
inline constexpr const char* kAttributeMissing = "Attribute is missing: %s";

// Catalog content.
inline constexpr const char* kNodeNotDefined =
    "[Error Code: %d] Node does not defined. Loc:%s. Func: %s. xml file: %s";
// Arguments in order: the code, the refused value, the location path ("/@<attribute>" is appended
// for an attribute), then the function name.
inline constexpr const char* kNotAllowedValue =
    "[Error Code: %d] Not allowed value in xml file. Value: %s. Loc: %s. Func: %s.";
// catalog.cpp logs this line with catcode::kNodeNotDefined, not with a code of its own, when an
// adapter's CommDriver index passes 4.
inline constexpr const char* kOverflowMultiBus =
    "[Error Code: %d] Overfllow MultiBUS Num. Loc:%s. Func: %s. xml file: %s";
// Logged in the developer category, not as an error, when a listIO.xml entry has Available false.
// The %s is that entry's TextId, and the module is then skipped.
inline constexpr const char* kUnavailableIO = "[Info] Available IO is false. %s. Func: %s.";
// Logged when a channel's Length reads as 0. The channel is still kept and added to its list.
inline constexpr const char* kLengthEmpty = "[Error Code: %d] Length is empty in XML. Name:%s. Func: %s.";
// The first %s is the rule text and the second the TextId. It is logged for Parameters/Ref rules
// with fewer than three comma fields, never for monitoring items, whose bad rules are dropped
// silently.
inline constexpr const char* kAllowedValuesInvalid =
    "[Error Code: %d] Parameter's allowed value format is invalid in XML. %s. Parameter: %s.";
// Used when a MON_INIT item is 64-bit, floating point or of an unknown type. That item's default
// is skipped and its bytes stay zero.
inline constexpr const char* kUnsupportedDataTypeXml =
    "[Error Code: %d] Unsupported datatype in XML. %s. Func: %s.";

// Lookups.
inline constexpr const char* kParaByIdxMissing =
    "[Bug] Cannot find parameter Obj by index. iValParaIdx:%d. Func: %s.";
inline constexpr const char* kParaByIdMissing = "[Bug] Cannot find parameter Obj by ID. ID:%s. Func: %s.";
// Carries kCommBlockKey (-4007) when no item of the requested monitoring block has the Type key
// asked for.
inline constexpr const char* kCommBlockKeyMissing =
    "[Error Code: %d] Cannot find CommBlock Key. Please define the key in XML. Key: %s. Func: %s.";
// The log form puts the code first and ends with the function name.
inline constexpr const char* kNoIOLog = "[Error Code: %d] Cannot find IO having %d product ID. Func: %s";
// The message-box form, shown through the prompter only when the caller asks for it, puts the
// product ID first and the code last.
inline constexpr const char* kNoIOBox = "Cannot find IO having %d product ID. Error Code: %d.";
inline constexpr const char* kNoNALog = "[Error Code: %d] Cannot find NA having %d product ID. Func: %s";
inline constexpr const char* kNoNABox = "Cannot find NA having %d product ID. Error Code: %d.";
// Logged when the kind passed to FindDefByProductNumber is neither "IO" nor "NA", in any case.
inline constexpr const char* kInvalidModTypeLog = "[Error Code: %d] Invalid sModType. Func: %s";
inline constexpr const char* kInvalidModTypeBox = "Invalid sModType. Error Code: %d.";
// Logged with kNoIODef (-1047) by FindIODefForCompare. No message box goes with it.
inline constexpr const char* kNoIODefLog =
    "[Error Code: %d] Cannot find IO definition object. Product ID: %d. Func: %s.";

// Text and error tables.
inline constexpr const char* kTextUndefined =
    "[Error Code: %d] TextID is undefined in listTextId.xml. TextID: %s. Func: %s.";
// Four arguments: the code, the category text, the looked-up error value as %d, and the function.
inline constexpr const char* kErrorUndefined =
    "[Error Code: %d] Error value is undefined in listError.xml. Category: %s, Error Code: %d. Func: %s.";

// Conversions.
inline constexpr const char* kInvalidParaIndex = "[Bug] Invalid parameter index in XML. Loc:%s. Func: %s.";
inline constexpr const char* kUndefinedParaOrItems =
    "[Bug] Undefined paramter or value items of parameter index in XML. Loc:%s. Func: %s.";
inline constexpr const char* kUndefinedItems = "[Bug] Undefined items of parameter index in XML. Loc:%s. Func: %s.";
// The Conv %s is the conversion text as written, followed by the location and the function.
inline constexpr const char* kInvalidConvType =
    "[Bug] Invalid conversion type index in XML. Conv: %s. Loc: %s. Func: %s.";
inline constexpr const char* kEmptyContent = "[Bug] Empty content or conversion info of parameter. Loc: %s. Func: %s.";
inline constexpr const char* kUndefinedContent = "[Bug] Undefined content info of parameter. Loc: %s. Func: %s.";
inline constexpr const char* kChangedContentEmpty = "[Bug] Changed content of parameter is empty. Loc: %s. Func: %s.";
inline constexpr const char* kChangedContentMissing =
    "[Bug] Cannot find changed content in mapConvByPara. Loc: %s. Func: %s.";
inline constexpr const char* kInvalidSource = "[Bug] Invalid argument. Target Src: %s. Func: %s.";
// A reverse map that cannot divide, and results limited instead of wrapped.
inline constexpr const char* kConvNoRange =
    "[Bug] Raw range or resolution of conversion is zero. Loc: %s. Func: %s.";
// Both %s values are texts. The result is limited to the 16-bit range instead of wrapping, and the
// line carries no error code, unlike the [Bug] lines.
inline constexpr const char* kConvLimited =
    "Converted value is out of the 16-bit range and limited. Value: %s. Loc: %s. Func: %s.";
// Without a conversion, Float16 is 12.4 fixed point with the range -2048..2047.9375. Values past
// that range are limited and reported with this line.
inline constexpr const char* kFixedLimited =
    "Value is out of the Float16 range and limited. Value: %s. Func: %s.";

// Typed values in byte images.
inline constexpr const char* kUnsupportedDatatype = "[Bug] Unsupported datatype. %s. Func: %s.";
// Each *Read variant adds a Caller %s before Func, filled from ValueReadOptions::caller. The write
// forms have no caller.
inline constexpr const char* kUnsupportedDatatypeRead = "[Bug] Unsupported datatype. %s. Caller: %s. Func: %s.";
// Three %d values in order: size, byte offset and bit offset, then the function.
inline constexpr const char* kInvalidSizeOffsets =
    "[Bug] Invalid function parameter. wSize:%d, iByteOffset:%d, iBitOffset:%d. Func: %s.";
inline constexpr const char* kBitSize =
    "[Bug] Invalid function parameter. Size must be 1 if Datatype is bit. Size:%d. Func: %s.";
inline constexpr const char* kBitSizeRead =
    "[Bug] Invalid function parameter. Size must be 1 if Datatype is bit. Size:%d. Caller: %s. Func: %s.";
inline constexpr const char* kBitAreaSize =
    "[Bug] Invalid function parameter. Size must be greater than 1 if Datatype is BitArea. Size:%d. Func: %s.";
inline constexpr const char* kBitAreaSizeRead =
    "[Bug] Invalid function parameter. Size must be greater than 1 if Datatype is BitArea. Size:%d. Caller: %s. Func: %s.";
// Its single %d is the sum of size and bit offset, not either value alone.
inline constexpr const char* kBitAreaSpan =
    "[Bug] Invalid function parameter. Size+BitOffset must be less than 8 if Datatype is BitArea. Size+BitOffset:%d. Func: %s.";
inline constexpr const char* kBitAreaSpanRead =
    "[Bug] Invalid function parameter. Size+BitOffset must be less than 8 if Datatype is BitArea. Size+BitOffset:%d. Caller: %s. Func: %s.";
inline constexpr const char* kNumericSize =
    "[Bug] Invalid function parameter. Size must be 1 if Datatype is not BitArea or ByteArea or String. Size:%d. Func: %s.";
inline constexpr const char* kNumericSizeRead =
    "[Bug] Invalid function parameter. Size must be 1 if Datatype is not BitArea or ByteArea or String. Size:%d. Caller: %s. Func: %s.";
// Two %d values, the source length and then the last position, followed by the function.
inline constexpr const char* kByteOverflow = "[Bug] Byte position is overflow. iSrcLen:%d, iLastPos:%d. Func: %s.";
// A value text its data type cannot hold: the line of a refused edited value
// (operation, the text, what the type allows), followed by one of the texts
// below that say what is allowed.
inline constexpr const char* kInvalidItem = "%s. Invalid item: %s. %s";
inline constexpr const char* kAllowedRange = "%s. Must be %s ~ %s.";   // type name, min, max
inline constexpr const char* kAllowedHex = "%s. Must be HEX format and length up to %d.";   // type name, digits
inline constexpr const char* kAllowedIp = "%s. Must be IP Address format.";
inline constexpr const char* kAllowedNumber = "%s. Must be a number.";

}  // namespace kestrion::catmsg

namespace kestrion::catcode {
// Every code is negative. The -1xxx codes belong to lookups and the text and error tables, -4xxx
// to catalog content and -6xxx to XML reading.
inline constexpr int kTextUndefined = -1001;
inline constexpr int kErrorUndefined = -1013;
inline constexpr int kLengthEmpty = -1037;
// FindDefByProductNumber logs kNoNA even when it falls back to an adapter with product ID 0.
inline constexpr int kNoNA = -1044;
inline constexpr int kNoIO = -1045;
inline constexpr int kInvalidModType = -1046;
inline constexpr int kNoIODef = -1047;
// Also the result of a definition file whose Parameters, Parameters/Name or Parameters/Const is
// missing, or whose adapter passes four buses. That file's definition is discarded.
inline constexpr int kNodeNotDefined = -4000;
inline constexpr int kNotAllowedValue = -4001;
inline constexpr int kUnsupportedDataType = -4005;
inline constexpr int kAllowedValuesInvalid = -4006;
// Pairs with kCommBlockKeyMissing.
inline constexpr int kCommBlockKey = -4007;
inline constexpr int kXmlParser = -6000;
// ParseDefinition returns this code when a Gap or any other exception ends a file, or when the XML
// cannot be parsed.
inline constexpr int kXmlException = -6001;
}  // namespace kestrion::catcode
