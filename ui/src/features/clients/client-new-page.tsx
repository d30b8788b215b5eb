// A new client: the next internal number is suggested, and a probable
// duplicate is shown for the lawyer to open or to confirm.

import { useNavigate, Link } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { error_message_for } from "@/lib/commands/errors";
import type { ClientDetail } from "@/lib/commands/types";
import { ClientForm, DuplicateWarning, useDuplicateCheck, useSuggestedClientNumber } from "@/lib/records/client-form";
import { useCreateClient } from "@/lib/records/clients";

export function ClientNewPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const create = useCreateClient();
  const suggested = useSuggestedClientNumber();
  const check = useDuplicateCheck((values, confirm) => create.mutateAsync({ ...values, confirmDuplicate: confirm }));
  const open = (client: ClientDetail) => void navigate(client.id ? `/clients/${encodeURIComponent(client.id)}` : "/clients");

  return (
    <section className="max-w-3xl">
      <PageHeader kicker={t("clients.editorKicker")} title={t("clients.newTitle")} description={t("clients.editorDescription")} />
      <div className="flex flex-col gap-4">
        {check.warning && (
          <DuplicateWarning
            candidates={check.warning.candidates}
            confirmLabel={t("clients.confirmCreate")}
            pending={create.isPending}
            onConfirm={() => void check.confirm().then(open, () => undefined)}
            renderName={(candidate) => (
              <Link to={`/clients/${encodeURIComponent(candidate.id)}`} className="font-semibold text-primary underline-offset-4 hover:underline">
                {candidate.fullName}
              </Link>
            )}
          />
        )}
        {check.error !== null && !check.warning && <Alert variant="destructive">{error_message_for(check.error, t("app.defaultError"))}</Alert>}
        <ClientForm
          suggestedNumber={suggested}
          busy={create.isPending}
          submitLabel={t("clients.save")}
          onSubmit={(values) => check.submit(values).then(open)}
          onCancel={() => void navigate("/clients")}
          onEdit={check.leave}
        />
      </div>
    </section>
  );
}
