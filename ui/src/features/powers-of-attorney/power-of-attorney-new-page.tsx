import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { PageHeader } from "@/components/page";
import { Alert } from "@/components/ui/alert";
import { error_message_or_fallback } from "@/lib/commands/errors";
import { suggest_next_number } from "@/lib/records/numbers";
import { usePowerOfAttorneyList, useSavePowerOfAttorney } from "@/lib/records/powers-of-attorney";
import { PowerOfAttorneyForm } from "./power-of-attorney-form";

export function PowerOfAttorneyNewPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const all = usePowerOfAttorneyList({ includeArchived: true });
  const save = useSavePowerOfAttorney();
  const suggestion = all.data ? suggest_next_number(all.data.map((item) => item.internalSequence)) : undefined;
  return (
    <section className="max-w-4xl">
      <PageHeader kicker={t("poa.title")} title={t("poa.add")} description={t("poa.editorDescription")} />
      <PowerOfAttorneyForm
        suggestedNumber={suggestion}
        busy={save.isPending}
        onSubmit={async (input) => {
          const detail = await save.mutateAsync(input);
          void navigate(`/powers-of-attorney/${encodeURIComponent(detail.id)}`);
        }}
        onCancel={() => void navigate("/powers-of-attorney")}
      />
      {save.isError && (
        <Alert variant="destructive" className="mt-4">
          {error_message_or_fallback(save.error, t("poa.saveError"))}
        </Alert>
      )}
    </section>
  );
}
