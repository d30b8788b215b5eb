import { Link, Navigate, Route, Routes } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader } from "@/components/page";
import { button_variants } from "@/components/ui/button";
import { AgendaPage } from "@/features/agenda/agenda-page";
import { CaseDetailPage, type CaseSlots } from "@/features/cases/case-detail-page";
import { CaseListPage } from "@/features/cases/case-list-page";
import { CaseNewPage } from "@/features/cases/case-new-page";
import { ClientDetailPage, type ClientSlots } from "@/features/clients/client-detail-page";
import { ClientListPage } from "@/features/clients/client-list-page";
import { ClientNewPage } from "@/features/clients/client-new-page";
import { AttachmentsPanel } from "@/features/documents/attachments-panel";
import { DeletionFlow, PendingCleanupPanel } from "@/features/deletion/deletion-flow";
import { DocumentsPage } from "@/features/documents/documents-page";
import { ExportAction } from "@/features/export/export-action";
import { ExportAllSection } from "@/features/export/export-all-section";
import { CaseAccountTab, ClientAccountCard } from "@/features/finances/account-tabs";
import { FinancesPage } from "@/features/finances/finances-page";
import { PowerOfAttorneyDetailPage, type PowerOfAttorneySlots } from "@/features/powers-of-attorney/power-of-attorney-detail-page";
import { PowerOfAttorneyListPage } from "@/features/powers-of-attorney/power-of-attorney-list-page";
import { PowerOfAttorneyNewPage } from "@/features/powers-of-attorney/power-of-attorney-new-page";
import { SettingsPage } from "@/features/settings/settings-page";
import { TasksPage } from "@/features/tasks/tasks-page";
import { TodayPage } from "@/features/today/today-page";

export function NotFoundPage() {
  const { t } = useTranslation();
  return (
    <PageHeader
      title={t("app.notFound.title")}
      description={t("app.notFound.description")}
      actions={
        <Link to="/" className={button_variants({ variant: "outline" })}>
          {t("app.notFound.returnToToday")}
        </Link>
      }
    />
  );
}

// The record files show documents, money, export and deletion from their own
// parts of the application, handed in here so features never import each other.
const case_slots: CaseSlots = {
  account: (caseId, archived) => <CaseAccountTab caseId={caseId} archived={archived} />,
  attachments: (caseId, archived) => (
    <CaseAttachments caseId={caseId} archived={archived} />
  ),
  exportAction: (caseId) => <ExportAction key={caseId} caseId={caseId} />,
  deletion: (caseId) => <DeletionFlow key={caseId} target={{ kind: "case", id: caseId }} />,
};
const client_slots: ClientSlots = {
  account: (clientId) => <ClientAccountCard clientId={clientId} />,
  attachments: (clientId) => <ClientAttachments clientId={clientId} />,
  deletion: (clientId) => <DeletionFlow key={clientId} target={{ kind: "client", id: clientId }} />,
};
const power_of_attorney_slots: PowerOfAttorneySlots = {
  attachments: (powerOfAttorneyId) => <PowerOfAttorneyAttachments powerOfAttorneyId={powerOfAttorneyId} />,
};

function CaseAttachments({ caseId, archived }: { caseId: string; archived: boolean }) {
  const { t } = useTranslation();
  return <AttachmentsPanel owner={{ caseId }} title={t("cases.detail.attachmentsTitle")} allowAdd={!archived} readOnly={archived} />;
}
function ClientAttachments({ clientId }: { clientId: string }) {
  const { t } = useTranslation();
  return <AttachmentsPanel owner={{ clientId }} title={t("clients.detail.attachmentsTitle")} />;
}
function PowerOfAttorneyAttachments({ powerOfAttorneyId }: { powerOfAttorneyId: string }) {
  const { t } = useTranslation();
  return <AttachmentsPanel owner={{ powerOfAttorneyId }} title={t("poa.documentsTitle")} />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<TodayPage />} />
      {/* The desktop shell opens the page at its file's address: that is Today. */}
      <Route path="/index.html" element={<Navigate to="/" replace />} />
      <Route path="/clients" element={<ClientListPage />} />
      <Route path="/clients/new" element={<ClientNewPage />} />
      <Route path="/clients/:id" element={<ClientDetailPage slots={client_slots} />} />
      <Route path="/powers-of-attorney" element={<PowerOfAttorneyListPage />} />
      <Route path="/powers-of-attorney/new" element={<PowerOfAttorneyNewPage />} />
      <Route path="/powers-of-attorney/:id" element={<PowerOfAttorneyDetailPage slots={power_of_attorney_slots} />} />
      <Route path="/cases" element={<CaseListPage />} />
      <Route path="/cases/new" element={<CaseNewPage />} />
      <Route path="/cases/:id" element={<CaseDetailPage slots={case_slots} />} />
      <Route path="/calendar" element={<AgendaPage />} />
      <Route path="/tasks" element={<TasksPage />} />
      <Route path="/attachments" element={<DocumentsPage />} />
      <Route path="/finances" element={<FinancesPage />} />
      <Route
        path="/settings"
        element={
          <SettingsPage
            privacyExtras={<ExportAllSection />}
            dangerZone={
              <>
                <DeletionFlow target={{ kind: "all" }} />
                <PendingCleanupPanel />
              </>
            }
          />
        }
      />
      <Route path="*" element={<NotFoundPage />} />
    </Routes>
  );
}
