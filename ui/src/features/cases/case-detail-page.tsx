// The case file at "/cases/:id": the header (edit, archive or restore, the
// export and, once archived, the permanent deletion) over one tab at a time,
// each tab its own component reading what it shows. An archived case is
// read-only here. The documents, the account, the export and the deletion are
// handed in by the routes.

import { useState, type ReactNode } from "react";
import { useParams } from "react-router";
import { useTranslation } from "react-i18next";
import { QuietStatus } from "@/components/page";
import { CodeTabs } from "@/components/code-lists";
import { Alert } from "@/components/ui/alert";
import { Button } from "@/components/ui/button";
import { Tabs, TabsList, TabsPanel } from "@/components/ui/tabs";
import type { CaseDetail, Id } from "@/lib/commands/types";
import { useCase } from "@/lib/records/cases";
import { usePrefetchCaseSchedule } from "./api/case-schedule";
import { CaseEditDialog } from "./case-edit-dialog";
import { CaseFileHeader } from "./case-file-header";
import { CaseHearingsTab } from "./case-hearings-tab";
import { CaseClientsPanel, OpponentsPanel } from "./case-parties";
import { CaseSummaryTab } from "./case-summary-tab";
import { CaseTasksTab } from "./case-tasks-tab";

const TABS = ["summary", "relationships", "hearings", "tasks", "attachments", "account"] as const;
type CaseTab = (typeof TABS)[number];

/** What other parts of the application show on a case's file (handed in by the routes). */
export type CaseSlots = {
  account?: (caseId: Id, archived: boolean) => ReactNode;
  attachments?: (caseId: Id, archived: boolean) => ReactNode;
  exportAction?: (caseId: Id) => ReactNode;
  deletion?: (caseId: Id) => ReactNode;
};

export function CaseDetailPage({ slots = {} }: { slots?: CaseSlots }) {
  const { id = "" } = useParams();
  const { t } = useTranslation();
  const detail = useCase(id);
  usePrefetchCaseSchedule(id);
  if (detail.isPending && !detail.isError) {
    return <QuietStatus>{t("records.loading")}</QuietStatus>;
  }
  if (detail.isError || !detail.data) {
    const missing = (detail.error as { code?: string } | null)?.code === "CASE_NOT_FOUND";
    return (
      <Alert variant="destructive" className="flex flex-wrap items-center justify-between gap-3">
        <span>{missing ? t("cases.detail.notFound") : t("records.loadError")}</span>
        {!missing && (
          <Button variant="outline" size="sm" onClick={() => void detail.refetch()}>
            {t("app.retry")}
          </Button>
        )}
      </Alert>
    );
  }
  return <CaseFile key={id} detail={detail.data} slots={slots} />;
}

function CaseFile({ detail, slots }: { detail: CaseDetail; slots: CaseSlots }) {
  const { t } = useTranslation();
  const id = detail.id;
  const archived = detail.archivedAt !== null;
  const [editing, set_editing] = useState(false);
  const [saved, set_saved] = useState(false);
  const [tab, set_tab] = useState<CaseTab>("summary");

  return (
    <section className="flex flex-col gap-4">
      <CaseFileHeader
        detail={detail}
        slots={slots}
        onEdit={() => {
          set_saved(false);
          set_editing(true);
        }}
      >
        {saved && (
          <QuietStatus>{t("records.saved")}</QuietStatus>
        )}
      </CaseFileHeader>
      <Tabs value={tab} onValueChange={(value) => set_tab(value as CaseTab)}>
        <TabsList aria-label={t("cases.detail.sectionsLabel")} variant="line" className="mb-4 flex-wrap">
          <CodeTabs codes={TABS} texts="cases.detail.tabs" />
        </TabsList>

        <TabsPanel value="summary" className="grid gap-4 lg:grid-cols-2">
          <CaseSummaryTab detail={detail} archived={archived} />
        </TabsPanel>
        <TabsPanel value="relationships" className="grid gap-4 lg:grid-cols-2">
          <CaseClientsPanel detail={detail} archived={archived} />
          <OpponentsPanel detail={detail} archived={archived} />
        </TabsPanel>
        <TabsPanel value="hearings">
          <CaseHearingsTab caseId={id} archived={archived} />
        </TabsPanel>
        <TabsPanel value="tasks">
          <CaseTasksTab caseId={id} archived={archived} />
        </TabsPanel>
        <TabsPanel value="attachments">{slots.attachments?.(id, archived)}</TabsPanel>
        <TabsPanel value="account">{slots.account?.(id, archived)}</TabsPanel>
      </Tabs>

      <CaseEditDialog
        detail={detail}
        open={editing}
        onOpenChange={set_editing}
        onSaved={() => {
          set_editing(false);
          set_saved(true);
        }}
      />
    </section>
  );
}
