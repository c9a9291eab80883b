Shader "Hidden/PostProcessing/Uber"
{
  SubShader { Pass { } }
}
