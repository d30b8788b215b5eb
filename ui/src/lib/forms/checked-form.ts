// The way the record forms check what is typed: nothing while the form is
// first filled in, everything on submit, then every field again at each
// change, so an error goes as soon as it is mended.

import { useForm, type DefaultValues, type FieldValues, type Resolver } from "react-hook-form";

export function useCheckedForm<V extends FieldValues, P = V>(resolver: Resolver<V, unknown, P>, defaultValues: DefaultValues<V>) {
  return useForm<V, unknown, P>({ resolver, mode: "onSubmit", reValidateMode: "onChange", defaultValues });
}
