// The summary tab of a case's file: the case's data, its next hearing (or the
// one awaiting a decision) with the latest decision, and its open tasks.

import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Fact } from "@/components/page";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import type { CaseDetail, HearingRecord } from "@/lib/commands/types";
import { today_iso } from "@/lib/format/dates";
import { useFormatters } from "@/lib/format/format-context";
import { OfficialReference } from "@/lib/records/cases";
import { DecisionDialog, HearingDialog, type HearingDialogState } from "@/lib/schedule/schedule-dialogs";
import { hearings_newest_first, next_hearing, useCaseHearings, useCaseTasks } from "./api/case-schedule";

export function CaseSummaryTab({ detail, archived }: { detail: CaseDetail; archived: boolean }) {
  const { t } = useTranslation();
  const format = useFormatters();
  const today = today_iso();
  const hearings = useCaseHearings(detail.id);
  const tasks = useCaseTasks(detail.id);
  const [hearing_dialog, set_hearing_dialog] = useState<HearingDialogState>(null);
  const [deciding, set_deciding] = useState<HearingRecord | null>(null);

  const newest = useMemo(() => hearings_newest_first(hearings.data ?? []), [hearings.data]);
  const next = useMemo(() => next_hearing(hearings.data ?? []), [hearings.data]);
  const latest_decision = newest.find((hearing) => hearing.decisionText);
  const open_tasks = (tasks.data ?? []).filter((task) => !task.completed).length;

  return (
    <>
      <Card className="flex flex-col gap-3 lg:col-span-2">
        <h2 className="text-lg font-bold">{t("cases.detail.dataTitle")}</h2>
        <dl className="grid gap-3 sm:grid-cols-2">
          <Fact label={t("cases.fields.caseNumber")} value={detail.internalNumber} />
          <Fact label={t("cases.fields.officialNumber")} value={detail.officialNumber && <OfficialReference number={detail.officialNumber} year={detail.officialYear} judicialYear={detail.judicialYear} />} />
          <Fact label={t("cases.fields.caseType")} value={detail.caseType} />
          <Fact label={t("cases.fields.litigationDegree")} value={detail.litigationDegree && t(`cases.degrees.${detail.litigationDegree}`)} />
          <Fact label={t("cases.fields.courtName")} value={detail.courtName} />
          <Fact label={t("cases.fields.circuitName")} value={detail.circuitName} />
          <Fact label={t("cases.fields.filedOn")} value={detail.filedOn && format.date(detail.filedOn)} />
          <Fact label={t("cases.fields.closedOn")} value={detail.closedOn && format.date(detail.closedOn)} />
          <Fact wide label={t("cases.fields.summary")} value={detail.subject && <span className="whitespace-pre-line">{detail.subject}</span>} />
          {detail.notes && <Fact wide label={t("cases.fields.notes")} value={<span className="whitespace-pre-line">{detail.notes}</span>} />}
        </dl>
      </Card>
      <Card className="flex flex-col gap-2">
        <h2 className="text-lg font-bold">{next && next.hearingDate < today ? t("cases.detail.awaitingDecision") : t("cases.detail.nextHearing")}</h2>
        {next ? (
          <>
            <p className="font-semibold">{format.dateLong(next.hearingDate)}</p>
            <p className="text-sm">
              {next.hearingTime ? format.time(next.hearingTime) : t("dashboard.allDay")} · {[next.hearingType, next.location, next.circuitName].filter(Boolean).join(" · ") || t("agenda.hearing")}
            </p>
            {next.requiredDocuments && (
              <p className="text-sm">
                {t("dashboard.preparation")}: {next.requiredDocuments}
              </p>
            )}
            {!archived && (
              <div className="flex flex-wrap gap-2">
                {next.hearingDate <= today && (
                  <Button size="sm" onClick={() => set_deciding(next)}>
                    {t("agenda.recordDecision")}
                  </Button>
                )}
                <Button size="sm" variant="outline" onClick={() => set_hearing_dialog({ hearing: next })}>
                  {t("agenda.editHearing")}
                </Button>
              </div>
            )}
          </>
        ) : (
          <>
            <p className="text-sm text-muted-foreground">{t("cases.detail.noNextHearing")}</p>
            {!archived && (
              <Button size="sm" className="self-start" disabled={!hearings.data} onClick={() => set_hearing_dialog({})}>
                {t("agenda.add")}
              </Button>
            )}
          </>
        )}
        {latest_decision && (
          <div className="mt-2 border-t border-border pt-2 text-sm">
            <p className="font-semibold">
              {t("cases.detail.lastDecision")} · {format.date(latest_decision.hearingDate)}
            </p>
            <p className="whitespace-pre-line">{latest_decision.decisionText}</p>
          </div>
        )}
      </Card>
      <Card className="flex flex-col gap-3">
        <h2 className="text-lg font-bold">{t("cases.detail.accountTitle")}</h2>
        <dl>
          <Fact label={t("cases.detail.openTasks")} value={tasks.data ? format.number(open_tasks) : null} />
        </dl>
      </Card>
      <HearingDialog state={hearing_dialog} initialCaseId={detail.id} initialDate={today} onClose={() => set_hearing_dialog(null)} />
      <DecisionDialog hearing={deciding} onClose={() => set_deciding(null)} />
    </>
  );
}
