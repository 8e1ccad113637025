// Every kit component takes both `class` and `classList`: the class text joins the map as one more entry.
export type ClassProps = { class?: string; classList?: Record<string, boolean | undefined> }

export function mergeClassList(props: ClassProps): Record<string, boolean | undefined> {
  return { ...(props.classList ?? {}), ...(props.class ? { [props.class]: true } : {}) }
}
