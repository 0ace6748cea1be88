/*
 * Compares when articles were changed with when a device was last programmed, and marks the
 * changed ones for the user. The two marking functions differ only in the inner selection they
 * hand to MarkArticles, which must name its article column idart. Statements are followed by
 * CLOSESQL on success and failure alike.
 */
#include "devices/exchange/exchange_tracking.h"

#include <string>

#include "common/krvrun.h"
#include "devices/exchange/exchange_rows.h"
#include "devices/exchange/selection.h"

namespace kv::exchange {
namespace {

// The user's marks of the articles the inner selection names, each article once.
int32_t MarkArticles(const std::string& inner) {
  const std::string user = UserLiteral();
  // Articles already marked are left out, so earlier marks stay and add to the count returned
  // below.
  const std::string insert = "insert into zaznaczone (id_sesji,uzycie,id,ilosc) select " + user +
                             ",305,t.idart,0 from ( " + inner +
                             " ) t where t.idart not in (select id from zaznaczone where uzycie=305 and id_sesji=" +
                             user + ")";
  if (EXECSQL(insert) != kErrNoError) {
    Selection::ShowFileError();
    CLOSESQL();
    return 0;
  }
  CLOSESQL();
  return MarkedArticleCount();
}

}  // namespace

int32_t ArticleModifiedDates(uint32_t deviceId, ART_PLU& art) {
  // Zeroed first, so a failed statement or a missing row leaves no old days behind.
  art.NLASTMODDATE = 0;
  art.NLASTPGMDATE = 0;
  const std::string id = SqlLiteral(art.NID_ART);
  const std::string statement =
      "select cast(a.ECR_LAST_MODIFIED as int)+36163, cast(e.LAST_PGM as int)+36163 from ART_ECR_MAG_V a, ART_ECR e "
      "where e.id_artykulu = " + id + " and a.id_artykulu = " + id + " and e.id_ecr = " + SqlLiteral(deviceId);
  if (EXECSQL(statement) != kErrNoError || !NextSqlRow()) {
    CLOSESQL();
    return 0;
  }
  // The row is read before CLOSESQL ends the statement.
  const SelectionRow row;
  art.NLASTMODDATE = row.Ulong(1);
  art.NLASTPGMDATE = row.Ulong(2);
  CLOSESQL();
  return 1;
}

int32_t MarkModifiedSinceProgrammed(uint32_t deviceId) {
  const std::string device = SqlLiteral(deviceId);
  // The comparison is strict, and an article without an ART_ECR row for this device is not marked.
  return MarkArticles("select a.id_artykulu idart from ART_ECR_MAG_V a, ART_ECR e, ECR ecr where e.LAST_PGM < "
                      "a.ECR_LAST_MODIFIED and e.id_artykulu = a.id_artykulu and e.id_ecr = " + device +
                      " and ecr.id_ecr = " + device + " and a.id_magazynu = ecr.id_magazynu");
}

int32_t MarkModifiedWithinDays(uint32_t deviceId, uint32_t days) {
  // With days = 2, changes of today and the two days before count; the lower bound 0 excludes
  // dates in the future.
  return MarkArticles("SELECT a.id_artykulu idart FROM ART_ECR_MAG_V a, ECR ecr WHERE ecr.id_ecr = " +
                      SqlLiteral(deviceId) + " and a.id_magazynu = ecr.id_magazynu and DATEDIFF(day, "
                      "a.ECR_LAST_MODIFIED, getdate()) between 0 and " + SqlLiteral(days));
}

}  // namespace kv::exchange
