// The hearings tab of a case's file: every hearing, newest first, with its
// decision; a scheduled one is edited or decided from its row.

import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import type { HearingRecord, Id } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { DecisionDialog, HearingDialog, type HearingDialogState } from "@/lib/schedule/schedule-dialogs";
import { hearings_newest_first, useCaseHearings } from "./api/case-schedule";
import { CaseListTab } from "./case-list-tab";

export function CaseHearingsTab({ caseId, archived }: { caseId: Id; archived: boolean }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const hearings = useCaseHearings(caseId);
  const [hearing_dialog, set_hearing_dialog] = useState<HearingDialogState>(null);
  const [deciding, set_deciding] = useState<HearingRecord | null>(null);
  const newest = useMemo(() => hearings_newest_first(hearings.data ?? []), [hearings.data]);

  return (
    <CaseListTab
      title={t("cases.detail.tabs.hearings")}
      query={hearings}
      items={newest}
      add={!archived && { label: t("agenda.add"), onAdd: () => set_hearing_dialog({}) }}
      empty={t("cases.detail.noHearings")}
      footer={
        <>
          <HearingDialog state={hearing_dialog} initialCaseId={caseId} initialDate={today_iso()} onClose={() => set_hearing_dialog(null)} />
          <DecisionDialog hearing={deciding} onClose={() => set_deciding(null)} />
        </>
      }
    >
      {(hearing) => (
        <li key={hearing.id} className="flex flex-wrap items-start justify-between gap-3 py-3 text-sm" data-hearing={hearing.id}>
          <div className="min-w-0">
            <p className="font-semibold">
              {format.date(hearing.hearingDate)} · {hearing.hearingTime ? format.time(hearing.hearingTime) : format.weekday(new Date(`${hearing.hearingDate}T12:00:00`), "long")} · {hearing.hearingType ?? t("agenda.hearing")}{" "}
              <Badge variant={hearing.status === "SCHEDULED" ? "secondary" : "outline"}>{t(`agenda.status.${hearing.status}`)}</Badge>
            </p>
            {(hearing.location || hearing.circuitName) && <p className="text-muted-foreground">{[hearing.location, hearing.circuitName].filter(Boolean).join(" · ")}</p>}
            {hearing.decisionText && (
              <p>
                {t("agenda.fields.decisionText")}: {hearing.decisionText}
              </p>
            )}
          </div>
          {hearing.status === "SCHEDULED" && !archived && (
            <div className="flex gap-2">
              <Button size="sm" variant="outline" onClick={() => set_hearing_dialog({ hearing })}>
                {t("agenda.editHearing")}
              </Button>
              <Button size="sm" onClick={() => set_deciding(hearing)}>
                {t("agenda.recordDecision")}
              </Button>
            </div>
          )}
        </li>
      )}
    </CaseListTab>
  );
}
