Shader "korvane/Water"
{
  Properties { _RuntimeReflectionEnable ("Runtime reflection", Float) = 1 _RuntimeRefractionEnable ("Runtime refraction", Float) = 0 _StaticReflectionEnable ("Static reflection", Float) = 0 }
  SubShader { Pass { } }
}
