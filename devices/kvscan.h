#pragma once
// libkvscan.so: what it exports to the host and to kvfprn, and where each piece lives.
//
// C exports (exports/ wraps each body through the export guard):
//
//   export             file                          body
//   KVSCAN:INIT        exports/module_exports.cpp    module/kvscan_main.cpp
//   KVSCAN:KILL        exports/module_exports.cpp    module/kvscan_main.cpp
//   GETDEFAULTDEVICE   exports/registry_exports.cpp  registry/registry.cpp
//   SWITCHONDEVICE     exports/registry_exports.cpp  registry/registry.cpp
//   SWITCHOFFDEVICE    exports/registry_exports.cpp  registry/registry.cpp
//   ECRBRWOPEN         exports/registry_exports.cpp  registry/registry.cpp
//   ECRBRWCLOSE        exports/registry_exports.cpp  registry/registry.cpp
//   ISECRBRWOPEN       exports/registry_exports.cpp  registry/registry.cpp
//   ECRBRWMSG          exports/registry_exports.cpp  registry/registry.cpp
//   ECR_GETDESCTYPE    exports/registry_exports.cpp  registry/ecr_types.cpp
//   COMPORT_BRW        exports/admin_exports.cpp     windows/device_admin.cpp
//   SCALEELOADSETUP    exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   ISSCALEERUN        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SCALEESETUP        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SCANERLOADSETUP    exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   ISSCANERRUN        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SCANERSETUP        exports/scanner_setup_exports.cpp  registry/scanner_setup.cpp
//   SETBARCODE         exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   XSETBARCODE        exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   GETBARCODE         exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   SETTHREADBARCODE   exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   GETTHREADBARCODE   exports/barcode_exports.cpp   barcode/scan_mailbox.cpp
//   ONSCANERINIT       exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   ONSCANERSETUP      exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   ONSCANEREVENT      exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   ONSCANERCLOSE      exports/barcode_exports.cpp   barcode/scan_mailbox.h
//   GETBARCODEINFO     exports/barcode_exports.cpp   barcode/weighed_codes.cpp (rules in
//                                                    barcode/barcode_decoder.cpp)
//   KONFKODKRESKOWYWAGOWY_BRW  exports/barcode_exports.cpp  windows/weighed_code_brw.cpp
//   ART_SELECTMARK     exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_SELECTALL      exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_SELECTPLU      exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_GETITEM        exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_FINDNAME       exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_FINDPLU        exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_FINDBARCODE    exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_SELECTID       exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_GETID          exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_CLOSE          exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_COUNT          exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_RECORDS        exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_DELETEMARK     exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_CZYCENAWALUTOWA exports/article_exports.cpp  exchange/exchange_articles.cpp
//   ART_GETVAT         exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_GETBRUTTO      exports/article_exports.cpp   exchange/exchange_articles.cpp
//   ART_GETUNIT        exports/article_exports.cpp   exchange/exchange_articles.cpp
//   KK_SELECTMARK      exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   KK_GETITEM         exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   KK_CLOSE           exports/barcode_dept_unit_exports.cpp  exchange/exchange_articles.cpp
//   KAT_SELECTALL      exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   KAT_SELECTDEPT     exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   KAT_GETITEM        exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   JED_SELECTALL      exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   JED_GETITEM        exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   ART_GETDEPT        exports/barcode_dept_unit_exports.cpp  exchange/exchange_kk_kat_jed.cpp
//   XART_SELECTMARK    exports/label_exports.cpp     exchange/exchange_labels.cpp
//   XART_SELECTFROMKART exports/label_exports.cpp    exchange/exchange_labels.cpp
//   XART_SELECTFROMORDER exports/label_exports.cpp   exchange/exchange_labels.cpp
//   XART_SELECTFROMDOCM exports/label_exports.cpp    exchange/exchange_labels.cpp
//   XART_SELECTFROMDOCH exports/label_exports.cpp    exchange/exchange_labels.cpp
//   XART_SELECTFROMDOCH2 exports/label_exports.cpp   (does nothing)
//   XART_SELECTFROMPROD exports/label_exports.cpp    exchange/exchange_labels.cpp
//   XART_GETITEM       exports/label_exports.cpp     exchange/exchange_labels.cpp
//   XART_FINDBARCODE   exports/label_exports.cpp     exchange/exchange_labels.cpp
//   XART_MARKFROMDOCH  exports/label_exports.cpp     exchange/exchange_labels.cpp
//
//   ART_INSERTPLU      exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   ART_UPDATEPLU      exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   ART_INSERTKK       exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   JED_INSERTUNIT     exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   KAT_INSERTDEPT     exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   CENA_GETID         exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   VAT_GETDESC        exports/writeback_exports.cpp exchange/exchange_writeback.cpp
//   ART_GETMODIFIDDATE exports/writeback_exports.cpp exchange/exchange_tracking.cpp
//   ART_MARKNEWMODIFID exports/writeback_exports.cpp exchange/exchange_tracking.cpp
//   ART_MARKLASTMODIFID exports/writeback_exports.cpp exchange/exchange_tracking.cpp
//
//   KONT_SELECTFROMKART  exports/contractor_exports.cpp  exchange/exchange_contractors.cpp
//   KONT_SELECTFROMORDER exports/contractor_exports.cpp  exchange/exchange_contractors.cpp
//   KONT_SELECTFROMDOCM  exports/contractor_exports.cpp  exchange/exchange_contractors.cpp
//   KONT_SELECTFROMDOCH  exports/contractor_exports.cpp  exchange/exchange_contractors.cpp
//   KONT_GETITEM         exports/contractor_exports.cpp  exchange/exchange_contractors.cpp
//   DCOLL_SELECTMARK     exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   DCOLL_SELECTFROMKART exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   XXDCOLL_SELECTFROMKART exports/collector_exports.cpp exchange/exchange_collectors.cpp
//   DCOLL_SELECTFROMORDER exports/collector_exports.cpp  exchange/exchange_collectors.cpp
//   DCOLL_SELECTFROMDOCM exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   DCOLL_SELECTFROMDOCH exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   DCOLL_SELECTFROMPROD exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   XDCOLL_GETITEM       exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   DCOLL_GETITEM        exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   DCOLL_GETARTID       exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//   DCOLL_ISART          exports/collector_exports.cpp   exchange/exchange_collectors.cpp
//
//   What the article, label, barcode and collector families share: exchange/exchange_rows.h.
//   The fields the contractor and collector readers write: exchange/exchange_party_fields.h.
//
// C++ pieces every window of both libraries shares, exported for kvfprn (kvscan.map):
//
//   piece                                 file
//   kv::scan::WindowBase                  windows/windowbase.h
//   kv::scan::KeyNavigationClass          windows/keynav.h
//   kv::scan::FieldHighlightClass         windows/fieldhighlight.h
//   kv::NextVaxRow, SelectionRow,         exchange/selection.h
//     ToUlong, ToReal (the next-row step)
//   kv::scan::LibraryObjects,             module/library_objects.h
//     ThreadErrorStatus (each library keeps its own instance)
//   kv::scan::DeviceConnectionText,       registry/connection_text.h
//     DeviceConnectionOfRow
//   kv::EcrIniInsert, EcrIniUpdate        registry/registry.h
//
// Window procedures:
//
//   procedure      file
//   AdminComPort   windows/device_admin.cpp (with FillComPortList, ToggleDeviceSwitch,
//                  ChooseOtherDevice, EcrIniSetP2)
//   XComPort_brw   windows/comport_brw.cpp
//   DlgScaleESetUp, DlgScanerSetUp windows/dlg_device_setup.cpp
//   ScaleOnReadBarCode             windows/scan_mode_window.cpp
//   KonfKodKreskowyWagowy_Brw      windows/weighed_code_brw.cpp
//   KonfKodKreskowyWagowy_Upd      windows/weighed_code_upd.cpp
//
// Records: SCANER_SETUP and BARCODE_INFO (barcode/scan_records.h).
//
// Arguments: ULONG as uint32_t, out parameters as pointers, LONG results as int32_t. A text by
// reference is a char* and its capacity in bytes, read up to its first NUL and never written
// past its capacity. Nothing else of the library is seen from outside.
#include <cstdint>

#include "common/export.h"
#include "common/temra.h"
#include "devices/barcode/scan_records.h"
#include "devices/exchange/exchange_records.h"

extern "C" {

// Module start and end under these exact names; each runs once per process.
KV_EXPORT void kvscanInit(kv::ErrorClass* error, kv::IniClass* ini) __asm__("\"KVSCAN:INIT\"");
KV_EXPORT void kvscanKill() __asm__("\"KVSCAN:KILL\"");

// The default device of the type's group for this computer: *id 0 when none, *on 1 when it
// is switched on here. Null out parameters are skipped.
KV_EXPORT void GETDEFAULTDEVICE(uint32_t type, uint32_t* id, uint32_t* on);
// Switch a device on / off for this computer, binding it first where needed.
KV_EXPORT void SWITCHONDEVICE(uint32_t id);
KV_EXPORT void SWITCHOFFDEVICE(uint32_t id);

// One device-operations window at a time: open, close, ask, and tell the user.
KV_EXPORT void ECRBRWOPEN();
KV_EXPORT void ECRBRWCLOSE();
KV_EXPORT int32_t ISECRBRWOPEN();
KV_EXPORT void ECRBRWMSG();

// The model text of a device type in CP1250, NUL-terminated; owned by the library, per thread,
// valid until this thread's next call.
KV_EXPORT const char* ECR_GETDESCTYPE(uint32_t type);

// The window of this computer's devices by group: switch on or off, choose another device.
KV_EXPORT void COMPORT_BRW();
// ---- scale and scanner setup ----

// The first two scales (scanners) bound to this computer: their ids, whether each is switched
// on here, and NCOM and NTYPE of each into its setup record (which the caller cleared). Null out
// parameters and records are skipped.
KV_EXPORT void SCALEELOADSETUP(uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1, kv::SCANER_SETUP* setup2,
                               uint32_t* on1, uint32_t* on2);
KV_EXPORT void SCANERLOADSETUP(uint32_t* id1, uint32_t* id2, kv::SCANER_SETUP* setup1, kv::SCANER_SETUP* setup2,
                               uint32_t* on1, uint32_t* on2);
// 1, after the warning, when a switched-on scale (scanner) of this computer uses the port.
KV_EXPORT int32_t ISSCALEERUN(uint32_t port);
KV_EXPORT int32_t ISSCANERRUN(uint32_t port);
// The setup dialog of this computer's scale (scanner).
KV_EXPORT void SCALEESETUP();
KV_EXPORT void SCANERSETUP();

// ---- scanned codes ----

// The mailbox of one scanned code (CP1250): 1 when the slot was taken, 0 when it stayed busy.
// A null code or buffer, or a buffer without room, answers 0 and changes nothing.
KV_EXPORT int32_t SETBARCODE(const char* code, uint32_t capacity);
// code32: 32 bytes holding the code up to its first NUL.
KV_EXPORT int32_t XSETBARCODE(const char* code32);
KV_EXPORT int32_t GETBARCODE(char* buffer, uint32_t capacity);
// The thread that takes the codes: stored (always 1) and read (0 until stored).
KV_EXPORT int32_t SETTHREADBARCODE(int32_t thread);
KV_EXPORT int32_t GETTHREADBARCODE();
// The scanner driver's hooks: always 0.
KV_EXPORT int32_t ONSCANERINIT();
KV_EXPORT int32_t ONSCANERSETUP();
KV_EXPORT int32_t ONSCANEREVENT();
KV_EXPORT int32_t ONSCANERCLOSE();

// What a scanned code is: fills the info and may rewrite the code in its buffer. 1: process
// the code by info->NTYPE; 0: nothing to process. A null code or info answers 0.
KV_EXPORT int32_t GETBARCODEINFO(char* code, uint32_t capacity, kv::BARCODE_INFO* info);
// The company's weighted-barcode definitions window.
KV_EXPORT void KONFKODKRESKOWYWAGOWY_BRW();
// ---- data exchange: select (the row count, 0 opens nothing), get-item (1, or 0 after the
// warning when no row comes), find (opens and reads the first row), close. Records are the
// caller's; a null record answers 0 and reads no row. ----

// Articles of the current warehouse as device article rows.
KV_EXPORT int32_t ART_SELECTMARK(uint32_t deviceType);
KV_EXPORT int32_t ART_SELECTALL();
KV_EXPORT int32_t ART_SELECTPLU(kv::ECR_PLU* plu);
KV_EXPORT int32_t ART_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT double ART_FINDNAME(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT double ART_FINDPLU(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT double ART_FINDBARCODE(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT int32_t ART_SELECTID();
KV_EXPORT int32_t ART_GETID(kv::ART_PLU* art);
// Closes the thread's selection, whichever family opened it.
KV_EXPORT void ART_CLOSE();
// Counts (and clearing) of the user's article marks; 0 after a failure, without a message.
KV_EXPORT int32_t ART_COUNT();
KV_EXPORT int32_t ART_RECORDS();
KV_EXPORT int32_t ART_DELETEMARK();
KV_EXPORT int32_t ART_CZYCENAWALUTOWA();
// Look-ups of one article; they leave an open selection readable.
KV_EXPORT double ART_GETVAT(kv::ART_PLU* art);
KV_EXPORT double ART_GETBRUTTO(kv::ART_PLU* art);
KV_EXPORT void ART_GETUNIT(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT void ART_GETDEPT(kv::ART_PLU* art, kv::ECR_PLU* plu, kv::ECR_DEPT* dept);

// Barcodes of the marked articles in the device type's arrangement; departments; units.
KV_EXPORT int32_t KK_SELECTMARK(uint32_t deviceType);
KV_EXPORT int32_t KK_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT void KK_CLOSE();
KV_EXPORT int32_t KAT_SELECTALL();
KV_EXPORT int32_t KAT_SELECTDEPT(kv::ECR_DEPT* dept);
KV_EXPORT int32_t KAT_GETITEM(kv::ECR_DEPT* dept);
KV_EXPORT int32_t JED_SELECTALL();
KV_EXPORT int32_t JED_GETITEM(kv::ECR_UNIT* unit);

// Label rows with their label counts.
KV_EXPORT int32_t XART_SELECTMARK();
KV_EXPORT int32_t XART_SELECTFROMKART();
KV_EXPORT int32_t XART_SELECTFROMORDER();
KV_EXPORT int32_t XART_SELECTFROMDOCM();
KV_EXPORT int32_t XART_SELECTFROMDOCH();
KV_EXPORT int32_t XART_SELECTFROMDOCH2(double unused);  // 0, touches nothing
KV_EXPORT int32_t XART_SELECTFROMPROD();
KV_EXPORT int32_t XART_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu, uint32_t* count);
KV_EXPORT double XART_FINDBARCODE(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT int32_t XART_MARKFROMDOCH();

// ---- write-back of a cash register's tables: each in one transaction, found or created by
// its key, the id answered (0 after the warning; nothing of it is left written). ----

// The article by PLU (PLU 0: by its main barcode, which must then be given) with its retail
// price row and barcode; writes art->NID_ART and the indexes.
KV_EXPORT int32_t ART_INSERTPLU(kv::ART_PLU* art, kv::ECR_PLU* plu);
// The older variant: by PLU (which must be given), no index procedure, no price row.
KV_EXPORT int32_t ART_UPDATEPLU(kv::ART_PLU* art, kv::ECR_PLU* plu);
// plu->CBARCODE added to art->NID_ART: NID_ART, or 0 without a message.
KV_EXPORT int32_t ART_INSERTKK(kv::ART_PLU* art, kv::ECR_PLU* plu);
KV_EXPORT int32_t JED_INSERTUNIT(kv::ECR_UNIT* unit);
KV_EXPORT int32_t KAT_INSERTDEPT(kv::ECR_DEPT* dept, uint32_t priceList);
// The company's price list "Detaliczna".
KV_EXPORT int32_t CENA_GETID();
// The VAT symbol of a device rate in CP1250 (at most 3 characters); per thread, valid until this
// thread's next call.
KV_EXPORT const char* VAT_GETDESC(double rate);

// ---- change tracking of articles against a device ----

KV_EXPORT int32_t ART_GETMODIFIDDATE(uint32_t deviceId, kv::ART_PLU* art);
KV_EXPORT int32_t ART_MARKNEWMODIFID(uint32_t deviceId);
KV_EXPORT int32_t ART_MARKLASTMODIFID(uint32_t deviceId, uint32_t days);

// ---- contractors: the first argument of a select is not read; delivery 1 adds a delivery
// address (a row per distinct one), any other value gives the plain rows ----

KV_EXPORT int32_t KONT_SELECTFROMKART(uint32_t unused, uint32_t delivery);
KV_EXPORT int32_t KONT_SELECTFROMORDER(uint32_t unused, uint32_t delivery);
KV_EXPORT int32_t KONT_SELECTFROMDOCM(uint32_t unused, uint32_t delivery);
KV_EXPORT int32_t KONT_SELECTFROMDOCH(uint32_t unused, uint32_t delivery);
// count receives the row's count (always 0).
KV_EXPORT int32_t KONT_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu, uint32_t* count);

// ---- data collectors ----

// Rows read with DCOLL_GETITEM.
KV_EXPORT int32_t DCOLL_SELECTMARK();
// Label rows read with XART_GETITEM.
KV_EXPORT int32_t DCOLL_SELECTFROMKART();
// Rows read with XDCOLL_GETITEM.
KV_EXPORT int32_t XXDCOLL_SELECTFROMKART();
KV_EXPORT int32_t DCOLL_SELECTFROMORDER();
KV_EXPORT int32_t DCOLL_SELECTFROMDOCM();
KV_EXPORT int32_t DCOLL_SELECTFROMDOCH();
KV_EXPORT int32_t DCOLL_SELECTFROMPROD();
// quantity receives the expected quantity's whole part, 0 when it is negative.
KV_EXPORT int32_t XDCOLL_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu, uint32_t* quantity);
KV_EXPORT int32_t DCOLL_GETITEM(kv::ART_PLU* art, kv::ECR_PLU* plu);
// How many articles of the warehouse carry the code in the barcode table; *id one of theirs
// (untouched when none does).
KV_EXPORT int32_t DCOLL_GETARTID(const char* code, uint32_t capacity, double* id);
// The article id of a scanned code, 0 when none; the decoding may rewrite the code in place.
KV_EXPORT int32_t DCOLL_ISART(char* code, uint32_t capacity);

}  // extern "C"
